#pragma once
// The main window: the address field, the run button, the results pane and the player pane.
//
// Its names are those of the original Windows program, a VCL application, kept so that the
// original's description and this code read side by side, and because the layout and its tests
// find the controls by them (objectName):
//   Unit1                 the window's module (the VCL's name for a form's first unit)
//   TForm1, Form1         the window class and its one instance (the VCL's "T" prefix for classes)
//   Label1, Edit1, Memo1, Button1
//                         the controls, named by kind and number: the "Flash地址" label, the
//                         address field, the results pane (a TMemo, TMemo.h) and the run button
//   wmp1                  the player pane (the Windows Media Player control in the original)
//   FormCreate, FormClose, Button1Click
//                         the handlers, named by the control or the form and the event

#include <QWidget>
#include <string>

#include "AnalysisHost.h"
#include "PlayDataRequest.h"
#include "ResponseScanner.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvane {

class MediaPlayerPane;
class TMemo;

// The four-line text that opens the results pane; it ends with CR LF CR LF.
extern const std::string ResultsHeader;

class TForm1 : public QWidget, public AnalysisHost {
  Q_OBJECT

 public:
  // Builds the window and its controls; throws Failure when one cannot be created (the player
  // pane without a multimedia backend). The window fills scanner's PictureList for as long as it
  // is open (FormCreate to FormClose), and its runs fill scanner; scanner outlives the window.
  explicit TForm1(ResponseScanner& scanner, QWidget* parent = nullptr);
  ~TForm1() override;

  // Once the window is shown: draws what every run shows in the results pane (the section titles,
  // the characters of an address) and the run button's disabled look off screen, so that the
  // first run does not wait for them.
  void PrepareFirstRun();

  // The controls, in the order they are created.
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TMemo* Memo1 = nullptr;
  MediaPlayerPane* wmp1 = nullptr;
  QPushButton* Button1 = nullptr;

  void Button1Click();
  void FormCreate();
  void FormClose();

  // The operations the analysis run uses.
  std::string AddressText() override;
  void ShowNotice(const std::string& message) override;
  void SetRunEnabled(bool enabled) override;
  void ClearResults() override;
  void AddResultLine(std::string_view text) override;
  void ExpectResults(std::size_t bytes) override;
  void PlayMedia(const std::string& address) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // For tests, which point the runs at a loopback server (window/testing/Unit1ForTests.h;
  // defined there, in a target that no product target links).
  friend void SetRequestSettings(TForm1& form, const RequestSettings& settings);

  void ApplyScaledLayout();
  // A press of the run button: the run, the input queued while it blocked, its report, and a
  // close asked meanwhile, in this order.
  void RunPressed();

  // When a run has listed its results: the pane, named with what was found, takes the focus.
  void ShowOutcome();
  QString OutcomeText() const;

  ResponseScanner& scanner_;  // the reply's state of the runs
  RequestSettings requestSettings_;
  bool running_ = false;     // from a press of the run button to the end of its report
  bool closeAsked_ = false;  // a close asked while running_, done after it
  bool listed_ = false;      // the last run listed its results
  bool songListed_ = false;  // and a song among them
};

}  // namespace zorvane
