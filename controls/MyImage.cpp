#include "controls/MyImage.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/jpeg/jpeg.h"
#include "platform/rtl/files.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <cmath>

namespace controls {

TDBMyImage::TDBMyImage(QWidget* parent) : TDBImage2(parent) {
    menu_ = new QMenu(this);
    cut_ = menu_->addAction(QStringLiteral("剪下(&T)"));
    copy_ = menu_->addAction(QStringLiteral("複製(&C)"));
    paste_ = menu_->addAction(QStringLiteral("貼上(&P)"));
    open_ = menu_->addAction(QStringLiteral("開啟檔案(&O)"));
    save_ = menu_->addAction(QStringLiteral("另存新檔(&A)"));
    auto item = [this](QAction* a, void (TDBMyImage::*work)()) {
        connect(a, &QAction::triggered, this, [this, work] { base_.run([&] { (this->*work)(); }); });
    };
    item(cut_, &TDBMyImage::doCut);
    item(copy_, &TDBMyImage::doCopy);
    item(paste_, &TDBMyImage::doPaste);
    item(open_, &TDBMyImage::doOpen);
    item(save_, &TDBMyImage::doSave);
    connect(menu_, &QMenu::aboutToShow, this, [this] { updateMenu(); });
}

TDBMyImage::~TDBMyImage() = default;

void TDBMyImage::updateMenu() {
    const bool writable = !readOnly();
    cut_->setEnabled(writable);
    paste_->setEnabled(writable);
    open_->setEnabled(writable);
}

void TDBMyImage::contextMenuEvent(QContextMenuEvent* e) { menu_->exec(e->globalPos()); }

void TDBMyImage::ensureEditing() {
    db::DataSource* src = dataSource();
    db::DataSet* ds = src ? src->dataSet() : nullptr;
    if (!ds || dataField().isEmpty())
        throw db::AbortSignal{};
    const db::DataSetState s = ds->state();
    if (s == db::DataSetState::Edit || s == db::DataSetState::Insert || s == db::DataSetState::SetKey)
        return;
    if (ds->bof() && ds->eof())
        ds->insert();
    else
        ds->edit();
}

void TDBMyImage::writeJpeg() {
    db::Field* f = Field();
    if (readOnly() || !f || !f->isBlob() || !jpegWrite_)
        return;
    QString error;
    const QByteArray bytes = jpeg::encode(Picture().image(), quality_, &error);
    if (bytes.isEmpty())
        throw EInvalidGraphic(error);
    // The field's change reloads the picture from it, now the JPEG, and
    // clears the modified mark: the record write keeps the JPEG.
    f->setBlob(bytes);
}

void TDBMyImage::doCut() {
    if (readOnly() || Picture().empty())
        return;
    ensureEditing();
    CopyToClipboard();
    Picture().clear();
}

void TDBMyImage::doCopy() { CopyToClipboard(); }

void TDBMyImage::doPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    ensureEditing();
    PasteFromClipboard();
    if (saveJpeg)
        writeJpeg();
}

void TDBMyImage::doOpen() {
    if (readOnly())
        return;
    const QString path = services().dialogs->openFile(QStringLiteral("Abrir imagen"), picture::fileFilter());
    if (path.isEmpty())
        return;
    ensureEditing();
    const QImage image = picture::readFile(path);
    Picture().setBitmap(image);
    if (saveJpeg)
        writeJpeg();
}

void TDBMyImage::doSave() {
    const QString path = services().dialogs->saveFile(QStringLiteral("Guardar imagen"), picture::fileFilter());
    if (path.isEmpty() || Picture().empty())
        return;
    QString error;
    if (!rtl::WriteWholeFile(path, Picture().fileBytes(), &error))
        throw rtl::Exception(error);
}

void TDBMyImage::LoadPicture() {
    db::Field* f = Field();
    if (!pictureLoaded() && f && f->isBlob()) {
        const QByteArray bytes = f->blob();
        if (picture::isJfif(bytes)) {
            const QImage image = jpeg::decode(bytes);
            if (!image.isNull()) {
                Picture().setJpeg(bytes, image);
                pictureLoadedWell();
                return;
            }
        }
    }
    TDBImage2::LoadPicture();
}

void TDBMyImage::PictureChanged() {
    if (autosize_ && !Picture().empty()) {
        const int w = Picture().width(), h = Picture().height();
        if (w != 0 && h != 0) {
            if (!stretch()) {
                setWidth(w);
                setHeight(h);
            } else {
                setWidth(int(std::nearbyint(double(w) * zoom_ / 100)));
                setHeight(int(std::nearbyint(double(h) * zoom_ / 100)));
            }
        } else {
            setWidth(DefaultWidth);
            setHeight(DefaultHeight);
        }
    }
    TDBImage2::PictureChanged();
}

} // namespace controls
