#include "runtime/output/myHtm.h"

#include "runtime/output/JPEGImageList.h"

THtmForm::THtmForm(html::ImageRequest fetch, const TCustomJPEGImageList* images) {
    Viewer.setImageRequest(images ? ListImageRequest(*images, std::move(fetch)) : std::move(fetch));
}
