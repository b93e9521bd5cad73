#pragma once
// The print preview that a "PRV" card opens. The card has loaded its HTML
// into the document's viewer and laid it out for the selected printer's
// paper (viewer.pages() holds the recorded pages, the same records that
// printing replays); the preview shows them modally, may print them or lay
// them out again for another printer or paper, and returns when it closes.
class THtmForm;
class TWap;
namespace dialogs {
class Service;
}
namespace printers {
class PrinterService;
}

struct PreviewRequest {
    TWap& owner;                          // the running document
    THtmForm& viewer;                     // its HTML host, pages recorded
    printers::PrinterService& printers;   // the printer the pages were laid out for
    dialogs::Service& dialogs;            // the print dialog of the preview goes here
};

class PreviewService {
public:
    virtual ~PreviewService();
    // Shows the preview of request.viewer's pages until the user closes it.
    virtual void ShowPreview(const PreviewRequest& request) = 0;
};
