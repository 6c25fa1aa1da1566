#include "app/ui_hooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace vavazav::app {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
  // Texts may come from files another program wrote: never interpret them as rich text.
  QMessageBox box(icon, QApplication::applicationName(), QString::fromStdString(text),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void ShowMessageBox(QWidget* parent, const std::string& text) {
  ShowBox(parent, QMessageBox::NoIcon, text);
}

void ShowErrorBox(QWidget* parent, const std::string& text) {
  ShowBox(parent, QMessageBox::Critical, text);
}

UiHooks DefaultUiHooks() { return UiHooks{&ShowMessageBox, &ShowErrorBox}; }

}  // namespace vavazav::app
