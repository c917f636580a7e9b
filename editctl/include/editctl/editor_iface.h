#pragma once
// The editing control: appends one media file to another and splits a media
// file by a command file, each on a worker thread.  Hosts create it by ProgID
// (plat/com), poll the progress properties and take the finish events, which
// arrive on the host's thread while it pumps messages.
//
// Every member returns S_OK (SplitJoin: E_NOTIMPL where it is missing); failures show only in the progress values:
//   AppendFrameTime: 0 started, > 0 media time reached, -1 done, -2 failed.
//   SplitFrameTime:  0 started, > 0 source time of the last record read,
//                    -1 the worker has ended.
// The values are process-wide, shared by every control.
#include <cstdint>

#include "plat/com/com.h"

namespace editctl {

inline constexpr char kEditorProgId[] = "Zqeditor.Editor";
inline constexpr char kEditorProgIdVersion[] = "Zqeditor.Editor.1";
inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);

// Messages the workers post to the control's window.
inline constexpr uint32_t kSplitFinishedMessage = 0x0400 + 101;
inline constexpr uint32_t kAppendFinishedMessage = 0x0400 + 102;

// _IEditorEvents: fired on the host's thread.
class IEditorEvents {
 public:
  virtual ~IEditorEvents() = default;
  virtual void OnSplitFinished() {}
  virtual void OnAppendFinish() {}
};

class IEditor : public plat::com::ComObject {
 public:
  // Starts appending media file i2 to i1 into the new file o.
  virtual int32_t Append(const char* i1, const char* i2, const char* o) = 0;
  virtual int32_t get_AppendFrameTime(int32_t* pVal) = 0;
  // Starts splitting `filename` into the pieces the command file lists.
  virtual int32_t Split(const char* filename, const char* cmdfile) = 0;
  // Splits like Split, but writes only the pieces `pieces` names (one name a
  // line, as the command file names them, in its order) and all of them into
  // the one new file o, as appending them one after another with Append
  // would.  Progress and event as for Split; o exists only when every named
  // piece was joined.  o is on its way to the disk, not yet synced: the
  // caller syncs it before relying on it.  E_NOTIMPL from a control without
  // it.
  virtual int32_t SplitJoin(const char* filename, const char* cmdfile, const char* pieces, const char* o) {
    (void)filename, (void)cmdfile, (void)pieces, (void)o;
    return E_NOTIMPL;
  }
  // Stops a split after the piece it is writing; returns at once.
  virtual int32_t CancelSplit() = 0;
  virtual int32_t get_SplitFrameTime(int32_t* pVal) = 0;

  // Connection point of the events; the sink must outlive its advice.
  virtual void Advise(IEditorEvents* sink) = 0;
  virtual void Unadvise(IEditorEvents* sink) = 0;
  // The control's own window, where the workers post their finish messages.
  virtual uint32_t hWnd() const = 0;
};

}  // namespace editctl

// The module's registration with the host's control registry: both ProgIDs
// name this library.  1 done, 0 failed.
extern "C" int32_t DllRegisterServer();
extern "C" int32_t DllUnregisterServer();
