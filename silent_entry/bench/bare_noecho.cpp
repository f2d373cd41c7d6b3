// The yardstick for Mutefield's costs: the least a Qt program needs for the
// same window, one 696x480 window with one no-echo line edit.

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  window.move(192, 114);
  window.resize(696, 480);
  QLineEdit edit(&window);
  edit.setEchoMode(QLineEdit::NoEcho);
  edit.setText(QStringLiteral("Edit1"));
  edit.setGeometry(208, 144, 101, 21);
  window.show();
  return app.exec();
}
