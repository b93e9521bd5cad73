// Buttons, links and images: a, anchor, img, do, onevent, open and
// opendialog, go, prev, refresh.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "calc/mysys.h"
#include "controls/MyImage.h"
#include "controls/HyperLabel.h"
#include "controls/myWebImage.h"
#include "controls/stdctrls.h"
#include "platform/component/component.h"
#include "platform/jpeg/jpeg.h"
#include "platform/rtl/filename.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/area.h"
#include "platform/sheet/workbook.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <QBuffer>
#include <cmath>

namespace {

// A size is taken when it is above 0; a text that is no integer raises.
void readSize(const QString& v, int& size) {
    const int n = rtl::StrToInt(v);
    if (n > 0)
        size = n;
}

QString quoted(const QString& name, const QString& value) {
    return u' ' + name + QStringLiteral("=\"") + value + u'"';
}

} // namespace

TCard::TPictureFit TCard::FitPicture(double RangeWidth, double RangeHeight, int Width, int Height) {
    const int rw = int(std::nearbyint(RangeWidth)), rh = int(std::nearbyint(RangeHeight));
    TPictureFit f;
    if (Width <= 0 || Height <= 0)
        return f;
    if (double(rw) / Width > double(rh) / Height) {
        const double scale = double(rh - 3) / Height;
        f.Width = int(std::nearbyint(Width * scale));
        f.Height = int(std::nearbyint(Height * scale));
        f.X = (rw - 3 - f.Width) / 2;
        f.Y = 3;
    } else {
        const double scale = double(rw - 3) / Width;
        f.Width = int(std::nearbyint(Width * scale));
        f.Height = int(std::nearbyint(Height * scale));
        f.X = 3;
        f.Y = (rh - 3 - f.Height) / 2;
    }
    return f;
}

void TCard::_img(xml::Node Node) {
    if (IsNative())
        NativeImage(Node);
    else if (FWap->FPlaform == TPlaform::Srv)
        ServerImage(Node);
    else if (FDevice == u"PRV" || FDevice == u"PRN" || FDevice == u"XLS" || FDevice == u"SUB")
        HtmlImage(Node);
    // Text-file devices have no pictures.
}

void TCard::NativeImage(xml::Node Node) {
    QString name, src, field;
    int width = 0, height = 0;
    bool readOnly = false;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "id" || a == "name")
            name = std::move(v);
        else if (a == "src")
            src = std::move(v);
        else if (a == "field")
            field = std::move(v);
        else if (a == "width")
            readSize(v, width);
        else if (a == "height")
            readSize(v, height);
        else if (a == "readonly")
            readOnly = true;
    });
    QWidget* w = nullptr;
    if (field.isEmpty()) {
        if (!WindowTag("img"))
            return;
        auto* img = newControl<controls::TWebImage>(NEO, RecordPanel, name);
        img->setServices(FWap->ControlServices());
        img->setHint(name);
        img->setPicturePosition(controls::TWebImage::bpStretched);
        if (width > 0)
            img->setWidth(width);
        if (height > 0)
            img->setHeight(height);
        // A picture that does not decode raises here and ends the build.
        if (!src.isEmpty())
            img->setSrc(src);
        w = img;
    } else {
        db::Field* f = FindCardField(field);
        if (!f || !WindowTag("img"))
            return;
        auto* img = newControl<controls::TDBMyImage>(NEO, RecordPanel, name);
        img->setServices(FWap->ControlServices());
        img->setHint(name);
        if (width > 0)
            img->setWidth(width);
        if (height > 0)
            img->setHeight(height);
        SetControlFont(*img->fontObject(), FLabelFont);
        if (!SetDataSource(img, Sources[size_t(SL)]) || !SetDataField(img, f->fieldName()))
            return;
        // Only the colour: the control itself stays writable.
        if (readOnly || f->readOnly || f->calculated())
            img->setColor(FReadOnlyColor);
        w = img;
    }
    Pen.placeControl(layout::Kind::Input, layout::widgetItem(w));
}

void TCard::HtmlImage(xml::Node Node) {
    QString markup = QStringLiteral("<img");
    bool downloaded = false;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        const QString name = QString::fromUtf8(a.data(), qsizetype(a.size()));
        if (a != "src") {
            markup += quoted(name, v);
            return;
        }
        QByteArray bytes;
        if (DownloadImage(v, bytes)) {
            downloaded = true;
            const QString ext = rtl::UpperCase(rtl::ExtractFileExt(v));
            if (ext == u".BMP") {
                if (QImage::fromData(bytes, "BMP").isNull())
                    throw controls::EInvalidGraphic(QString::fromLatin1(controls::picture::InvalidBitmap));
            } else if (ext == u".JPG" || ext == u".JPEG") {
                QString error;
                if (jpeg::decode(bytes, &error).isNull())
                    throw controls::EInvalidGraphic(error);
            }
            if (IsSheet() && FWap->Excelid)
                PlaceSheetPicture(bytes);
        }
        markup += quoted(name, v);
    });
    if (downloaded)
        FWap->HTML += markup + QStringLiteral("/>");
}

void TCard::PlaceSheetPicture(const QByteArray& Bytes) {
    sheet::Worksheet& ws = FWap->Excelid->activeSheet();
    // Bytes the sheet cannot read raise its error.
    sheet::Picture& p = ws.insertPicture(Bytes);
    // Before the first table cell there is no range: the picture stays at
    // the top left in its own size.
    if (Range.isEmpty())
        return;
    const sheet::PointsRect r = ws.geometry(sheet::parseArea(Range));
    const TPictureFit f = FitPicture(r.width, r.height, p.pixels.width(), p.pixels.height());
    p.left = r.left + f.X - 1;
    p.top = r.top + f.Y - 1;
    p.width = f.Width;
    p.height = f.Height;
}

void TCard::ServerImage(xml::Node Node) {
    QString markup = QStringLiteral("<img border=\"0\"");
    bool written = false;
    const QString folder = SessionList().value(u"image");
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "src" || a == "alt") {
            markup += quoted(QString::fromLatin1(a.data(), qsizetype(a.size())), v);
        } else if (a == "dataset") {
            ImgDataSet = GetTable(v);
        } else if (a == "field") {
            if (!ImgDataSet)
                return;
            db::Field* f = ImgDataSet->fieldByName(v);
            if (!f->isBlob() || f->isNull())
                return;
            const QByteArray blob = f->blob();
            QString file;
            if (controls::picture::isJfif(blob)) {
                file = FWap->WriteServerPicture(blob, QStringLiteral(".jpg"));
            } else {
                const QImage image = controls::picture::readBitmap(blob);
                if (image.isNull())
                    throw controls::EInvalidGraphic(QString::fromLatin1(controls::picture::InvalidBitmap));
                file = FWap->WriteServerPicture(controls::picture::bitmapBlob(image, false), QStringLiteral(".bmp"));
            }
            markup += QStringLiteral(" src=\"") + folder + u'\\' + file + u'"';
            written = true;
        } else {
            markup += quoted(QString::fromUtf8(a.data(), qsizetype(a.size())), v);
        }
    });
    if (written)
        FWap->HTML += markup + QStringLiteral("/>");
}

void TCard::_opendialog(xml::Node Node) {
    QString fileVar, resultVar;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "filename")
            fileVar = std::move(v);
        else if (a == "result")
            resultVar = std::move(v);
    });
    dialogs::Request request;
    request.kind = dialogs::Kind::Open;
    const dialogs::Reply reply = FWap->Dialogs->ask(request);
    TParser& ev = *FWap->Evaluator;
    const bool chosen = reply.answer == dialogs::Answer::Ok && !reply.text.isEmpty();
    if (!resultVar.isEmpty())
        ev.SetVar(resultVar, var::Variant(chosen ? 1 : 0));
    if (chosen && !fileVar.isEmpty())
        ev.SetVar(fileVar, var::Variant(reply.text));
}

void TCard::_onevent(xml::Node Node) {
    QString type;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "type")
            type = std::move(v);
    });
    RegisterEvent(FName + type, Node);
}

void TCard::_prev(xml::Node Node) {
    TakeLine(Node);
    ParseBlock(Node);
    // A window not shown yet would only be detached from its card by a
    // close; the show that follows still shows it.
    if (!NEO || !NEO->isVisible())
        return;
    if (auto* form = qobject_cast<TMyForm*>(NEO))
        form->CloseWindow();
    else
        NEO->close();
}

void TCard::_refresh(xml::Node Node) {
    TakeLine(Node);
    for (xml::Node c : Node.children())
        if (c.isElement() && c.nameIs("setvar"))
            _setvar(c);
}

// ---- commands and navigation -------------------------------------------------------------

QString TCard::GoAddress(const QString& Href, const QList<QPair<QString, QString>>& Fields) {
    QString url = Href;
    for (qsizetype i = 0; i < Fields.size(); ++i)
        url += (i == 0 ? u'?' : u'&') + Fields[i].first + u'=' + Fields[i].second;
    return url;
}

QList<QPair<QString, QString>> TCard::PostFields(xml::Node Node) {
    QList<QPair<QString, QString>> fields;
    for (xml::Node c : Node.children()) {
        if (!c.isElement() || !c.nameIs("postfield"))
            continue;
        QString name, value;
        ReadAttributes(c, 0, [&](std::string_view a, QString v) {
            if (a == "name")
                name = std::move(v);
            else if (a == "value")
                value = std::move(v);
        });
        fields.append({name, value});
    }
    return fields;
}

void TCard::_go(xml::Node Node) {
    QString href;
    const QString guard = ReadAttributes(Node, RawGuard, [&](std::string_view a, QString v) {
        if (a == "href")
            href = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    Go(GoAddress(href, PostFields(Node)));
}

void TCard::PlaceLink(const QString& Text, const QString& Target, const char* Tag) {
    if (!WindowTag(Tag))
        return;
    const int w = Measurer->textWidth(FLabelFont, Text);
    auto* link = newControl<controls::THyperLabel>(NEO, RecordPanel, QString());
    link->setServices(FWap->ControlServices());
    SetControlFont(*link->fontObject(), FLabelFont);
    link->setCaption(Text);
    link->resize(w, Measurer->textHeight(FLabelFont, Text));
    link->hyper = Target;
    link->setHint(Target);
    link->OnClick = Handler(&TCard::DoClick);
    Pen.placeControl(layout::Kind::A, layout::widgetItem(link));
}

void TCard::_a(xml::Node Node) {
    const xml::Node first = Node.firstChild();
    if (!first)
        return;
    if (!IsNative()) {
        ParseHTML(Node);
        return;
    }
    QString href;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "href")
            href = std::move(v);
    });
    // An element has no value of its own: its link text is empty.
    PlaceLink(first.isElement() ? QString() : EV(first.value()), href, "a");
}

void TCard::_anchor(xml::Node Node) {
    if (!IsNative())
        return;
    TakeLine(Node);
    const int line = FWap->CurrentLine();
    QString text, target;
    for (xml::Node c : Node.children()) {
        if (!c.isElement())
            continue;
        if (c.nameIs("lab")) {
            for (xml::Node t : c.children())
                if (t.kind() == xml::NodeKind::Text || t.kind() == xml::NodeKind::CData)
                    text += t.value();
        } else if (c.nameIs("go")) {
            QString href;
            ReadAttributes(c, 0, [&](std::string_view a, QString v) {
                if (a == "href")
                    href = std::move(v);
                // method: read, no effect
            });
            target = GoAddress(href, PostFields(c));
        }
    }
    FWap->SetCurrentLine(line);
    PlaceLink(text, target, "anchor");
}

void TCard::_do(xml::Node Node) {
    QString name, label, type;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name") {
            name = v;
            label = std::move(v);
        } else if (a == "label") {
            label = std::move(v);
        } else if (a == "type") {
            type = std::move(v);
        }
    });
    if (IsNative()) {
        if (!WindowTag("do"))
            return;
        for (int n = 1; name.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("Button") + QString::number(n);
            if (!component::findComponent(NEO, candidate))
                name = candidate;
        }
        auto* button = newControl<controls::TButton>(NEO, ButtonPanel, name);
        button->setServices(FWap->ControlServices());
        button->setCaption(label);
        button->setTabStop(false);
        // The dialog frame's height (3) + 5.
        button->setTop(8);
        button->setWidth(Measurer->textWidth(FFont, label) + 20);
        button->OnClick = Handler(&TCard::BtnClick);
        FBtnList << button;
        // A click runs the do element's children, whatever its type.
        RegisterEvent(name, Node);
        return;
    }
    if (!BtnStr.isEmpty())
        BtnStr += QStringLiteral("&nbsp;");
    const QString value = QStringLiteral(" value=\"") + label + u'"';
    if (type == u"reset") {
        BtnStr += QStringLiteral("<input type=\"reset\"") + value + u'>';
    } else if (type == u"prev") {
        BtnStr += QStringLiteral("<input type=\"button\"") + value + QStringLiteral(" onclick=\"history.back()\">");
    } else if (type == u"accept") {
        const int line = FWap->CurrentLine();
        for (xml::Node c : Node.children()) {
            if (!(c.isElement() && c.nameIs("go"))) {
                ParseStatement(c);
                continue;
            }
            QString target;
            ReadAttributes(c, 0, [&](std::string_view a, QString v) {
                if (a == "href")
                    target = std::move(v);
            });
            FWap->SetCurrentLine(line);
            const bool card = target.contains(u'#');
            if (card)
                target.remove(0, 1);
            BtnStr += QStringLiteral("<input type=\"submit\"") + value + QStringLiteral(" onclick=\"") +
                      (card ? QStringLiteral("card.value='") : QStringLiteral("document.form.action='")) + target +
                      QStringLiteral("';document.form.submit();\">");
        }
    }
}
