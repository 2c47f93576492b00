/*
 * Replaces the form's request settings as a whole, waits included.
 */
#include "Unit1ForTests.h"

#include "Unit1.h"

namespace zorvane {

void SetRequestSettings(TForm1& form, const RequestSettings& settings) {
  form.requestSettings_ = settings;
}

}  // namespace zorvane
