#pragma once
// The document's hidden HTML host: the viewer that print and preview cards
// lay their output out in. Its image requests go to the document
// (TWap::ViewerImageRequest).
#include "platform/html/htmlhost.h"

class TWap;

class THtmForm {
public:
    explicit THtmForm(TWap* owner);
    THtmForm(const THtmForm&) = delete;
    THtmForm& operator=(const THtmForm&) = delete;

    TWap* Owner() const { return owner_; }
    html::HtmlHost Viewer;

private:
    TWap* owner_;
};
