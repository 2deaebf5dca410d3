/*
 * Shows a picture file scaled to fit inside the file-open dialog, with a caption and a button for
 * a larger modal window. TPicturePreview owns the Picture: ShowFile clears it, loads the file and
 * only on success sets loaded_, the size caption and the button, then points its TPreviewImage at
 * it. TPreviewImage only borrows the picture. It renders the bitmap through BitmapScaledImage and
 * keeps the result as a cache keyed by the painted size. The preview window puts a second
 * TPreviewImage on the same picture for as long as the dialog runs.
 */
#include "PicturePreview.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "BitmapImage.h"
#include "Texts.h"
#include "formats/picture_loader.h"

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setMinimumSize(150, 150);
}

void TPreviewImage::SetPicture(const ::Picture* picture) {
    picture_ = picture;
    // The cache is keyed only by size, so it is dropped here; otherwise a new picture of the same
    // fitted size would paint the old render.
    cache_ = QImage();
    update();
}

QRect TPreviewImage::FitRect(QSize picture, QSize frame) {
    if (picture.isEmpty() || frame.isEmpty()) {
        return {};
    }
    // A 400x200 picture in a 150x150 frame fits as 150x75 at (0, 37). expandedTo keeps a very thin
    // picture at least one pixel wide and high.
    const QSize fitted = picture.scaled(frame, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2), fitted);
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Bitmap* bitmap = picture_ ? picture_->BitmapIfAny() : nullptr;
    if (picture_ == nullptr) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QString(text::kNoPicture));
        return;
    }
    if (bitmap == nullptr) {
        return;  // a picture of another kind: only its size is known
    }
    const QRect target = FitRect(QSize(bitmap->Width(), bitmap->Height()), size());
    if (target.isEmpty()) {
        return;
    }
    if (cache_.size() != target.size()) {
        // The result is null for depths PixelReader cannot read, and the check below then paints
        // nothing.
        cache_ = BitmapScaledImage(*bitmap, target.size());
    }
    if (!cache_.isNull()) {
        painter.drawImage(target.topLeft(), cache_);
    }
}

void TPreviewImage::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("PictureCaption"));
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("PreviewButton"));
    button_->setToolTip(text::kPreview);
    button_->setText(text::kPreviewButton);
    button_->setAutoRaise(false);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    image_ = new TPreviewImage(frame);
    image_->setObjectName(QStringLiteral("PreviewImage"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(image_);

    auto* top = new QHBoxLayout;
    top->addWidget(caption_, 1);
    top->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(frame, 1);

    connect(button_, &QToolButton::clicked, this, &TPicturePreview::OpenPreviewWindow);
    // A double-click on an empty preview does nothing, matching the disabled button.
    connect(image_, &TPreviewImage::doubleClicked, this, [this] {
        if (loaded_) {
            OpenPreviewWindow();
        }
    });
    // Sets the starting caption, the disabled button and the "(None)" text.
    Clear();
}

void TPicturePreview::Clear() {
    loaded_ = false;
    ClearPicture(picture_);
    caption_->setText(text::kPictureCaption);
    button_->setEnabled(false);
    image_->SetPicture(nullptr);
}

void TPicturePreview::ShowFile(const QString& path) {
    // Cleared first, so a failed or skipped load never leaves the previous file's picture showing.
    Clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    try {
        LoadPicture(picture_, path.toStdString());
    } catch (const std::exception&) {
        return;  // not a picture the loader knows: shown as none, no error
    }
    // Reached only after LoadPicture returned normally, so loaded_ means picture_ holds this file.
    loaded_ = true;
    caption_->setText(QString(text::kPictureSizeFormat).arg(picture_.Width()).arg(picture_.Height()));
    button_->setEnabled(true);
    image_->SetPicture(&picture_);
}

QString TPicturePreview::CaptionText() const {
    return caption_->text();
}

void TPicturePreview::OpenPreviewWindow() {
    if (!loaded_) {
        return;
    }
    // The dialog lives on the stack; exec blocks until it closes, and the image widget, being its
    // child, goes with it.
    QDialog window(this);
    window.setObjectName(QStringLiteral("PreviewWindow"));
    window.setWindowTitle(text::kPreview);
    window.setModal(true);
    auto* image = new TPreviewImage(&window);
    image->SetPicture(&picture_);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(image);

    // Larger than the pane, at most three quarters of the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With 1920x1080 available, the limit is 1440x810, so a 4000x2000 picture opens at 1440x720.
    // Sizes are then raised to at least 300x300, and 8 is added for the 4-pixel margins on each
    // side.
    const QSize limit = screen ? screen->availableGeometry().size() * 3 / 4 : QSize(640, 480);
    QSize wanted(picture_.Width(), picture_.Height());
    // A picture without a size opens at 300x300.
    if (wanted.isEmpty()) {
        wanted = QSize(300, 300);
    }
    if (wanted.width() > limit.width() || wanted.height() > limit.height()) {
        wanted = wanted.scaled(limit, Qt::KeepAspectRatio);
    }
    wanted = wanted.expandedTo(QSize(300, 300));
    window.resize(wanted + QSize(8, 8));
    window.exec();
}
