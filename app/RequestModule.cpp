// FetchPlayData in the program: through the request module, which holds zorvane_request and
// links libcurl (RequestModuleAbi.h). The program loads it once its window has been shown, when
// it prepares the first press; libcurl and its TLS, Kerberos and LDAP libraries are then mapped
// and bound by that dlopen instead of before main.
#include <dlfcn.h>

#include <QString>
#include <filesystem>
#include <string>
#include <system_error>

#include "AnsiText.h"
#include "Failure.h"
#include "PlayDataFetch.h"
#include "RequestModuleAbi.h"

namespace zorvane {
namespace {

// The start-up failure's text when the module cannot be used, followed by the loader's reason
// (which names the file).
const QString kCannotLoadRequest = QStringLiteral("无法载入播放数据请求模块：");

[[noreturn]] void ThrowCannotLoad(const std::string& reason) {
  throw Failure(ToAnsi(kCannotLoadRequest + QString::fromLocal8Bit(reason.c_str())));
}

// Only the program's own copy: ZORVANE_REQUEST_MODULE is its path from the program's folder, the
// same in the build folder and in the installed package, found through /proc/self/exe; never the
// current folder or the loader's search path.
std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) ThrowCannotLoad("/proc/self/exe: " + error.message());
  return (program.parent_path() / ZORVANE_REQUEST_MODULE).lexically_normal().string();
}

const ZorvaneRequestFunctions* LoadModule() {
  const std::string path = ModulePath();
  // Never closed: libcurl's global state lives as long as the process.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) ThrowCannotLoad(dlerror());
  const auto entry = reinterpret_cast<ZorvaneRequestEntry>(dlsym(module, kRequestEntryName));
  if (entry == nullptr) ThrowCannotLoad(path + ": " + kRequestEntryName + " missing");
  const ZorvaneRequestFunctions* functions = entry();
  if (functions == nullptr || functions->version != kRequestFunctionsVersion)
    ThrowCannotLoad(path + ": from another build");
  return functions;
}

// Set once, on the user-interface thread, which is the only one that makes requests.
const ZorvaneRequestFunctions* loaded = nullptr;

const ZorvaneRequestFunctions& Module() {
  if (loaded == nullptr) loaded = LoadModule();
  return *loaded;
}

}  // namespace

std::string FetchPlayData(const RequestSettings& settings, const std::string& address) {
  const ZorvaneRequestSettings given{settings.host.c_str(),           settings.port,
                                     settings.connectTimeout.count(), settings.idleTimeout.count(),
                                     settings.totalTimeout.count(),   settings.replyLimit};
  std::string body;
  std::string failure;
  if (Module().fetch(&given, address.data(), address.size(), &body, &failure) == 0)
    throw Failure(std::move(failure));
  return body;
}

void PreparePlayDataFetch() { Module().prepare(); }

}  // namespace zorvane
