#pragma once
// A host of the editing control for tests: creates it by ProgID, counts its
// events and pumps the host's messages while it waits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editctl/editor_iface.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"

namespace edtest {

struct EventCounter : editctl::IEditorEvents {
  int split = 0, append = 0;
  int32_t splitValueAtEvent = 0;
  editctl::IEditor* editor = nullptr;
  void OnSplitFinished() override {
    ++split;
    if (editor) editor->get_SplitFrameTime(&splitValueAtEvent);
  }
  void OnAppendFinish() override { ++append; }
};

class Host {
 public:
  Host() {
    EXPECT_EQ(DllRegisterServer(), 1);
    plat::com::CreateStatus st;
    editor = plat::com::CreateObjectAs<editctl::IEditor>(editctl::kEditorProgId, &st);
    EXPECT_NE(editor, nullptr) << static_cast<int>(st);
    if (editor) editor->Advise(&events);
    events.editor = editor.get();
  }
  ~Host() {
    if (editor) editor->Unadvise(&events);
  }

  // Pumps until pred holds (true) or 20 s pass (false).
  bool PumpUntil(const std::function<bool()>& pred) {
    const uint64_t end = plat::GetTickCount64() + 20000;
    while (!pred()) {
      if (plat::GetTickCount64() > end) return false;
      plat::PumpMessages();
      plat::Sleep(1);
    }
    return true;
  }
  int32_t SplitValue() {
    int32_t v = 0;
    editor->get_SplitFrameTime(&v);
    return v;
  }
  int32_t AppendValue() {
    int32_t v = 0;
    editor->get_AppendFrameTime(&v);
    return v;
  }
  // Runs a whole split and waits for its event.
  bool RunSplit(const std::string& source, const std::string& commands) {
    const int before = events.split;
    editor->Split(source.c_str(), commands.c_str());
    return PumpUntil([&] { return events.split > before && SplitValue() == -1; });
  }
  // Runs a split that joins the listed pieces into out, and waits for its
  // event.
  bool RunSplitJoin(const std::string& source, const std::string& commands, const std::string& pieces,
                    const std::string& out) {
    const int before = events.split;
    if (editor->SplitJoin(source.c_str(), commands.c_str(), pieces.c_str(), out.c_str()) != editctl::S_OK)
      return false;
    return PumpUntil([&] { return events.split > before && SplitValue() == -1; });
  }
  // Runs an append; true when it finished with its event.
  bool RunAppend(const std::string& a, const std::string& b, const std::string& out) {
    const int before = events.append;
    editor->Append(a.c_str(), b.c_str(), out.c_str());
    if (!PumpUntil([&] { return AppendValue() < 0; })) return false;
    if (AppendValue() != -1) return false;
    return PumpUntil([&] { return events.append > before; });
  }

  EventCounter events;
  std::unique_ptr<editctl::IEditor> editor;
};

}  // namespace edtest
