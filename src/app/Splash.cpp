/*
 * Builds the start-up window: a white, frameless window that stays on top, with a bordered panel
 * holding the picture above a line of text. The constructor does all the work, from decoding the
 * picture to centring the window, but does not show it; that is left to the caller. The child
 * widgets are freed with the window.
 */
#include "app/Splash.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "app/JpegImage.h"

namespace downsight {

namespace {
constexpr int kClientWidth = 478;
constexpr int kClientHeight = 329;
constexpr int kPictureWidth = 453;
constexpr int kPictureHeight = 281;
}  // namespace

// Gives an empty array when the resource cannot be opened; the window is then still built.
QByteArray TKRVSplash::SplashPicture() {
  QFile file(QStringLiteral(":/downsight/splash.jpg"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

TKRVSplash::TKRVSplash(QWidget* owner, const QByteArray& picture)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("KRVSplash"));
  setWindowTitle(QStringLiteral("Starting..."));
  setCursor(Qt::WaitCursor);
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  outer->addWidget(Panel1);

  auto* inner = new QVBoxLayout(Panel1);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The fixed size holds the picture's space even when no pixmap is set, so the text below keeps
  // its place.
  Image1->setFixedSize(kPictureWidth, kPictureHeight);
  Image1->setAccessibleName(QStringLiteral("Downsight"));
  const QImage image = DecodeJpeg(picture);
  if (!image.isNull()) Image1->setPixmap(QPixmap::fromImage(image));
  inner->addWidget(Image1, 0, Qt::AlignHCenter);

  Label1 = new QLabel(QStringLiteral("Initializing, please wait..."), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  QPalette navy = Label1->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Label1->setPalette(navy);
  inner->addWidget(Label1, 0, Qt::AlignHCenter);

  // Without a screen the position is left to the window system. The available area leaves out
  // space reserved by panels and docks.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

}  // namespace downsight
