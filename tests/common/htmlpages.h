#pragma once
// A page the HTML host recorded, painted on white at 96 dots per inch, for
// the suites that look at what reached the page.
#include "platform/html/htmlhost.h"

#include <QImage>
#include <QPainter>

namespace testsupport {

inline QImage renderPage(const html::HtmlHost& host, int index) {
    const QSizeF size = host.pages().pageSize();
    QImage img(size.toSize(), QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    QPainter p(&img);
    host.pages().play(p, index);
    return img;
}

} // namespace testsupport
