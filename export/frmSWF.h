#pragma once
// The Flash export window: re-compression, the recording cut at its index
// items by the editing control, every piece converted to a movie, in the
// "flash/default" web folder beside the project folder.
#include "appbase/project_index.h"
#include "export/editor_split.h"
#include "export/export_steps.h"

class frmSWF : public zqexport::CExportStepWindow {
 public:
  explicit frmSWF(const appbase::ProjectSession& session);

  CIndex PieceIndex;

  bool RunSplitStep();
  bool RunConvertStep();

 protected:
  bool RunStep2() override;
  bool RunStep3() override;
  bool MoveResult() override;

 private:
  void CopySwfFolder();
  bool SetDimensions();
  void AddProjectFiles();
  std::string Piece(int k) const;
  zqexport::EditorSplit zqEditor;
};
