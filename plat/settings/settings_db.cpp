#include "settings_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "plat/base/install_files.h"
#include "plat/base/paths.h"

namespace plat::settings_db {
namespace {

// Section and key compare without regard to ASCII case, as registry names do.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings_values("
    " section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE,"
    " value TEXT NOT NULL, PRIMARY KEY(section, key));"
    "CREATE TABLE IF NOT EXISTS settings_secrets("
    " section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE,"
    " value BLOB NOT NULL, PRIMARY KEY(section, key));";

// How long a statement waits for another process's write.  SQLite's own
// timeout backs off to 100 ms naps, so a program writing settings in a
// burst starved a second one until its write was refused; short, jittered
// naps take turns with it.
constexpr auto kBusyLimit = std::chrono::seconds(30);

int WaitWhileBusy(void*, int attempt) {
  using Clock = std::chrono::steady_clock;
  thread_local Clock::time_point since;
  thread_local std::minstd_rand jitter{std::random_device{}()};
  if (attempt == 0) since = Clock::now();
  if (Clock::now() - since >= kBusyLimit) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(200 + jitter() % 1800));
  return 1;
}

std::mutex g_mutex;
sqlite3* g_db = nullptr;
std::string g_dbPath;

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  std::string parent = FolderOf(path);
  if (parent.empty() || parent == path) return false;
  if (!MakeFolder(parent)) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool IsDamage(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Opens the database and makes its tables.  *damaged tells a file that is no
// sound database from other failures (a busy or unwritable store).
sqlite3* OpenDatabase(const std::string& path, bool* damaged) {
  *damaged = false;
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    *damaged = IsDamage(sqlite3_extended_errcode(db));
    sqlite3_close_v2(db);
    return nullptr;
  }
  ::chmod(path.c_str(), 0600);
  sqlite3_busy_handler(db, WaitWhileBusy, nullptr);
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    // A torn page inside an otherwise readable file shows only here.
    bool sound = false;
    rc = sqlite3_exec(
        db, "PRAGMA quick_check;",
        [](void* ok, int, char** v, char**) {
          *static_cast<bool*>(ok) = v[0] && std::string(v[0]) == "ok";
          return 0;
        },
        &sound, nullptr);
    if (rc == SQLITE_OK && !sound) rc = SQLITE_CORRUPT;
  }
  if (rc != SQLITE_OK) {
    *damaged = IsDamage(rc);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

// The connection for the current location; reopened when $XDG_CONFIG_HOME
// changes (tests point it at a fresh folder).  A damaged database is moved
// aside with its journal and a fresh one started.  Caller holds g_mutex.
sqlite3* Connection() {
  std::string path = DatabasePath();
  if (g_db && path == g_dbPath) return g_db;
  if (g_db) {
    sqlite3_close_v2(g_db);
    g_db = nullptr;
  }
  if (!MakeStoreFolder()) return nullptr;
  bool damaged = false;
  sqlite3* db = OpenDatabase(path, &damaged);
  if (!db && damaged && SetAsideDamaged(path)) {
    for (const char* side : {"-wal", "-shm"}) {
      struct stat st;
      if (::lstat((path + side).c_str(), &st) == 0) SetAsideDamaged(path + side);
    }
    db = OpenDatabase(path, &damaged);
  }
  if (!db) return nullptr;
  g_db = db;
  g_dbPath = path;
  return g_db;
}

const char* TableName(Table t) { return t == Table::Values ? "settings_values" : "settings_secrets"; }

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

bool Prepare(sqlite3* db, const std::string& sql, Stmt& st) {
  return sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) == SQLITE_OK;
}

void BindText(Stmt& st, int i, std::string_view v) {
  sqlite3_bind_text(st.s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string StoreFolder() { return UserConfigFolder(); }
std::string DatabasePath() { return PathJoin(StoreFolder(), "settings.db"); }

bool MakeStoreFolder() { return MakeFolder(StoreFolder()); }

bool SetAsideDamaged(const std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + ".damaged-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      std::fprintf(stderr, "Brivanta5 settings: %s was damaged; kept as %s, a fresh one is used\n", path.c_str(),
                   aside.c_str());
      return true;
    }
    if (errno != EEXIST) break;
  }
  std::fprintf(stderr, "Brivanta5 settings: %s is damaged and could not be moved aside\n", path.c_str());
  return false;
}

bool Get(Table table, std::string_view section, std::string_view key, std::string& out) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Connection();
  if (!db) return false;
  Stmt st;
  if (!Prepare(db, std::string("SELECT value FROM ") + TableName(table) + " WHERE section=?1 AND key=?2", st))
    return false;
  BindText(st, 1, section);
  BindText(st, 2, key);
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  const void* p = sqlite3_column_blob(st.s, 0);
  int n = sqlite3_column_bytes(st.s, 0);
  out.assign(p ? static_cast<const char*>(p) : "", static_cast<size_t>(n));
  return true;
}

bool Put(Table table, std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Connection();
  if (!db) return false;
  Stmt st;
  if (!Prepare(db,
               std::string("INSERT INTO ") + TableName(table) +
                   "(section, key, value) VALUES(?1, ?2, ?3)"
                   " ON CONFLICT(section, key) DO UPDATE SET value=excluded.value",
               st))
    return false;
  BindText(st, 1, section);
  BindText(st, 2, key);
  if (table == Table::Secrets)
    sqlite3_bind_blob(st.s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  else
    BindText(st, 3, value);
  return sqlite3_step(st.s) == SQLITE_DONE;
}

bool Erase(Table table, std::string_view section, std::string_view key) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Connection();
  if (!db) return false;
  Stmt st;
  if (!Prepare(db, std::string("DELETE FROM ") + TableName(table) + " WHERE section=?1 AND key=?2", st))
    return false;
  BindText(st, 1, section);
  BindText(st, 2, key);
  return sqlite3_step(st.s) == SQLITE_DONE;
}

}  // namespace plat::settings_db
