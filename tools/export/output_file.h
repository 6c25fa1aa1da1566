#pragma once

// How --all puts its files into a folder that other users may write to as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vavazav::tools {

// The --out folder, opened once: every file is made and named relative to that open folder, so
// a link or folder swapped in at the path during the run changes nothing. A name only ever shows
// a complete file, durable first unless `durable` is off: the bytes go to a file without a name
// (O_TMPFILE; elsewhere a new file under an unpredictable name starting with '.', created
// exclusively), which gets its name once whole. A link planted at a final name is replaced,
// never written through; a folder there fails.
class OutputFolder {
 public:
  // One file written but not yet named.
  class Staged {
   public:
    Staged() = default;
    Staged(Staged&& other) noexcept;
    Staged& operator=(Staged&& other) noexcept;
    ~Staged();  // a file never named is removed
    explicit operator bool() const { return handle_ != kNone; }

   private:
    friend class OutputFolder;
    static constexpr intptr_t kNone = -1;
    void Drop();
    intptr_t handle_ = kNone;  // the open file: a descriptor, or a HANDLE on Windows
    std::string temp_name_;    // empty for a file without a name (O_TMPFILE)
    const OutputFolder* folder_ = nullptr;
  };

  // Opens `path` (UTF-8), creating it and its parents when missing. The last component is never
  // followed: a symbolic link there is refused, unless the path names the folder behind it
  // explicitly with "/." at its end (LINK/.). Null with `error` set when it cannot be opened.
  static std::unique_ptr<OutputFolder> Open(const std::string& path, bool durable,
                                            std::string& error);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Writes `bytes` to a new file of the folder that no name shows yet; any thread may call it.
  Staged Stage(const std::string& name, const std::string& bytes, std::string& error) const;

  // Gives the staged file its name (UTF-8, in the folder) once its bytes have reached the disk
  // (when durable); the file is then no longer staged. Stage starts the write-back at once, so a
  // caller that names its files a few dozen files behind staging them waits for the disk about
  // once per batch instead of once per file. One thread at a time.
  bool Name(Staged& file, const std::string& name, std::string& error) const;

  // A file of a batch to name: `named` and `error` are set as Name sets them.
  struct Naming {
    Staged* file = nullptr;
    const std::string* name = nullptr;
    bool named = false;
    std::string error;
  };
  // Names a batch of staged files (empty ones are passed over). When durable, on Linux, each
  // file's bytes are written out and waited for without a flush of the device's cache, then one
  // flush (fdatasync of the batch's last file) covers them all before any of them gets its name:
  // on journalling file systems (ext4, XFS) that commit also holds every earlier file's sizes.
  // Elsewhere each file is flushed as Name does.
  void NameAll(std::vector<Naming>& batch) const;

  // Makes the names given so far durable (the folder's own entries); false with `error` when
  // that fails.
  bool Finish(std::string& error) const;

  const std::string& path() const { return path_; }

  // The names of temporary files: "." + name + "." + 16 random letters and digits + ".tmp" for
  // the file `name`, unless replaced (by tests, which plant something at the name beforehand). A
  // name the source gives that is taken already is passed over for the next.
  using TempNameSource = std::function<std::string(const std::string& name)>;
  void SetTempNames(TempNameSource source) { temp_names_ = std::move(source); }
  // Tests: every file is staged under a temporary name, as where files without a name are
  // unknown.
  void StageUnderTempNames() { unnamed_files_ = false; }

 private:
  OutputFolder() = default;
  // The name given to a file whose bytes are settled.
  bool Link(Staged& file, const std::string& name, std::string& error) const;
  std::string path_;
  intptr_t handle_ = -1;
  bool durable_ = true;
  bool unnamed_files_ = false;  // O_TMPFILE works here
  TempNameSource temp_names_;
  std::string TempName(const std::string& name) const;
};

}  // namespace vavazav::tools
