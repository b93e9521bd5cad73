#pragma once
// The document's hidden HTML host: the viewer that print and preview cards
// lay their output out in. Pictures of the run's list are served by their
// "wap::" names; every other image request goes to the fetch it was given.
#include "platform/html/htmlhost.h"

class TCustomJPEGImageList;

class THtmForm {
public:
    THtmForm(html::ImageRequest fetch, const TCustomJPEGImageList* images);
    THtmForm(const THtmForm&) = delete;
    THtmForm& operator=(const THtmForm&) = delete;

    html::HtmlHost Viewer;
};
