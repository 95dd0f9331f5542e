// DownsightSensor: the program main block. It creates the main window, whose start-up runs
// during its construction, and runs the message loop until the window is closed.
#include <QApplication>

#include "app/MainForm.h"
#include "app/QtPrompts.h"
#include "app/TaskBarProgress.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  downsight::KeepCNumberFormat();
  downsight::SetApplicationIdentity();

  downsight::QtLinkEnvironment environment;
  downsight::QtSerialTransport port;
  downsight::QtPrompts prompts;
  downsight::FormContext context{prompts, environment, &port, QApplication::arguments().mid(1)};
  downsight::TForm1 Form1(context);
  Form1.show();
  return QApplication::exec();
}
