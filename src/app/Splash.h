#pragma once
// The start-up window: the picture and "Initializing, please wait..." while the main window
// prepares itself and looks for the tool.
#include <QByteArray>
#include <QWidget>

class QFrame;
class QLabel;

namespace downsight {

class TKRVSplash : public QWidget {
  Q_OBJECT
 public:
  // The picture is decoded from JPEG data; a damaged picture leaves the space empty.
  explicit TKRVSplash(QWidget* owner, const QByteArray& picture = SplashPicture());

  // The project's own splash picture, embedded as a resource.
  static QByteArray SplashPicture();

  QFrame* Panel1;
  QLabel* Image1;
  QLabel* Label1;
};

}  // namespace downsight
