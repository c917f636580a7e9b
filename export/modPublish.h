#pragma once
// Publishing packages: the open project as a SCORM 1.2 content package
// (PackageBase(session) + ".scorm.zip": the "scorm" template beside the program,
// the project under "course/", the manifest) or as a plain zip
// (PackageBase(session) + ".zip").  Both hold the project's media as "media.zq"
// beside the course page, where the page plays it.  The archives are made
// by the zip program, started from an argument vector.
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/project_session.h"

namespace modPublish {

// "Zip" for the plain zip, anything else for the SCORM package.
inline std::string PublishKind;
inline std::string ScormTempFolder;
inline std::string ManifestIdentifier = "BRIVANTA-MANIFEST1";

// Gives a published folder what the working folder of a project lacks: the
// program folder's page and its scripts (files already there stay) and the
// project as "project.xml".
bool CompletePage(const std::string& folder, std::string& error);

// Where a package is put, its suffix appended: beside the project file
// (MediaFile), or beside the project folder when the recording lies in it.
std::string PackageBase(const appbase::ProjectSession& session);

// & < > " ' as XML entities.
std::string XmlEscape(std::string_view text);

// The item's identifier ("p" n "_" n) and the resource's ("p" n "_" n "_" n),
// each n from 1 to 10000.
struct ScormIds {
  std::string item, resource;
};
ScormIds DrawScormIds(std::mt19937& rng);

// The SCORM 1.2 manifest, CR LF after each line, for a project title: one
// resource that lists files (paths relative to the package, "/" between
// folders).
std::string ScormManifest(std::string_view title, const ScormIds& ids, const std::vector<std::string>& files);
// A relative path as a URI reference: bytes outside the URI's path
// characters as %XX.
std::string HrefOf(std::string_view path);
// Every file below folder but the manifest, relative to it, sorted.
std::vector<std::string> PackageFiles(const std::string& folder);

// What a packer reports; an empty error is success.
struct Outcome {
  std::string archive, error, errorTitle;
  bool ok() const { return error.empty(); }
};

// Runs while the zip program works (the window's events).
using Pump = std::function<void()>;

// Packs the contents of folder (paths relative to it) into target.  The
// archive is made under a name of its own beside the target and replaces
// the target only when the zip program succeeded: a failure keeps the old
// archive.
bool ZipFolderTo(const std::string& folder, const std::string& target, std::string& error, const Pump& pump = {});

// The two packers over the session's project (its folder, media file and
// loaded project).
Outcome PublishScorm(const appbase::ProjectSession& session, const Pump& pump = {});
Outcome PublishZip(const appbase::ProjectSession& session, const Pump& pump = {});

// The staging folders end with the window.
void RemoveStaging();

}  // namespace modPublish
