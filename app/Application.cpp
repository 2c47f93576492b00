#include "Application.h"

#include <cxxabi.h>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <cstdlib>
#include <typeinfo>

#include "AnsiText.h"
#include "Failure.h"
#include "MediaPlayerPane.h"
#include "MessageBoxes.h"
#include "ResponseScanner.h"
#include "Unit1.h"

namespace zorvane {

namespace {

// Settings that Qt reads once, when the application object is created; hands argc on.
int& PrepareQt(int& argc) {
  SelectMediaBackend();
  // The window scales itself by the screen's dpi in whole pixels; Qt's fractional scaling on
  // top of that would scale it twice.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  return argc;
}

}  // namespace

ProgramArguments::ProgramArguments(const char* programName)
    : name(programName != nullptr && *programName != '\0' ? programName : "zorvane") {
  argv[0] = name.data();
}

TApplication::TApplication(const char* programName)
    : ProgramArguments(programName), QApplication(PrepareQt(argc), argv) {
  // The user-facing texts are Simplified Chinese, the toolkit's own (OK, context menus) too.
  if (translator_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&translator_);
  }
  setWindowIcon(QIcon(QStringLiteral(":/icons/zorvane.png")));
}

TApplication::~TApplication() = default;

int TApplication::Run() {
  try {
    RequireAnsiCodec();
    form_ = std::make_unique<TForm1>();
  } catch (const std::exception& failure) {
    ShowStartupFailure(failure);
    return 1;
  }
  form_->show();
  form_->activateWindow();
  const int code = exec();
  form_.reset();
  ResponseText.Clear();
  return code;
}

void TApplication::HandleException(const std::exception& failure) {
  ShowErrorReport(FailureText(failure));
}

void TApplication::ShowStartupFailure(const std::exception& failure) {
  ShowStartupFailureReport(FailureKind(failure), FailureText(failure));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    HandleException(failure);
    return true;
  }
}

std::string FailureText(const std::exception& failure) {
  if (const auto* known = dynamic_cast<const Failure*>(&failure)) return known->text();
  return failure.what();
}

QString FailureKind(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString kind = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : mangled);
  std::free(demangled);
  const qsizetype colons = kind.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? kind : kind.mid(colons + 2);
}

}  // namespace zorvane
