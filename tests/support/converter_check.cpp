// Converter test helpers; see converter_check.h.
#include "tests/support/converter_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/dos/attributes.h"

namespace qvx::test {

std::string convertingLine(const std::string& sourceDir, const std::string& name) {
  return "Converting " + sourceDir + "/" + name + "\n";
}

// An empty sample counts as a missing one here, because readFile gives "" for a file it cannot
// open.
std::string samplePrintFile(const std::string& family, const std::string& name) {
  std::string bytes = readFile(sourcePath("examples/print/" + family + "/" + name));
  EXPECT_FALSE(bytes.empty()) << "sample " << family << "/" << name << " not found";
  return bytes;
}

// A file in neither form marks the test failed but does not stop it; the caller then gets the
// contents as readCaseFile left them.
core::CaseFileContents readCase(const std::string& path) {
  core::CaseFileContents contents;
  std::string error;
  EXPECT_TRUE(core::readCaseFile(readFile(path), path, contents, error)) << path << ": " << error;
  return contents;
}

bool archiveBitSet(const std::string& path) {
  uint8_t attributes = 0;
  EXPECT_TRUE(dos::getAttributes(path.c_str(), attributes)) << path;
  return (attributes & dos::kAttrArchive) != 0;
}

// The command line is the options, the source as given, then the destination with its slash: /t/in
// and /t/out become "/t/in /t/out/".
RunResult runConverter(const std::string& program, const std::string& source, const std::string& destination,
                       const std::string& own, const std::vector<std::string>& options) {
  std::vector<std::string> args = options;
  args.push_back(source);
  args.push_back(destination + "/");
  RunOptions run;
  run.cwd = own;
  run.env["HOME"] = own;
  run.env["XDG_STATE_HOME"] = own + "/state";
  return test::run(binPath(program), args, run);
}

// The folders in and cases must exist under root beforehand, as nothing here makes them. Owners
// and modes are set before the writer starts, since it runs without root's rights.
PausingWriter::PausingWriter(const TempDir& root, const std::string& name, const std::string& text, size_t firstBytes)
    : root_(root), path_(root.file("in/" + name)), firstBytes_(firstBytes) {
  EXPECT_EQ(chmod(root.path().c_str(), 0755), 0);
  EXPECT_EQ(chown(root.file("in").c_str(), 0, kGroup), 0);
  // The setgid bit gives a file made in here the folder's group, kGroup, where it would otherwise
  // get the writer's primary group.
  EXPECT_EQ(chmod(root.file("in").c_str(), 02775), 0);  // the group's files, writable by the group
  EXPECT_EQ(chown(root.file("cases").c_str(), kCaller, kCaller), 0);
  root.write("writer/text", text);
  EXPECT_EQ(chmod(root.file("writer").c_str(), 0755), 0);
  EXPECT_EQ(chmod(root.file("writer/text").c_str(), 0644), 0);
  // The gate has to exist before the script runs, or its loop would end at once and both parts
  // would be written without a pause.
  root.write("writer/gate", "");
  // Descriptor 3 stays open across both parts. The "sh" argument fills $0, so $1 is the print
  // file, $2 the byte count, $3 the text and $4 the gate. tail counts from 1: after 10 bytes it
  // goes on with +11.
  const std::string script =
      "exec 3>\"$1\"; head -c \"$2\" \"$3\" >&3; while [ -e \"$4\" ]; do sleep 0.02; done; "
      "tail -c +$(($2 + 1)) \"$3\" >&3";
  writer_ = std::make_unique<Background>(
      kSetpriv, asUser(kWriter, {"/bin/sh", "-c", script, "sh", path_, std::to_string(firstBytes),
                                 root.file("writer/text"), root.file("writer/gate")},
                       {kGroup}));
}

bool PausingWriter::paused() const {
  // The shell creates the file empty before head fills it, so existence alone would report the
  // pause too early.
  return eventually([&] { return access(path_.c_str(), F_OK) == 0 && readFile(path_).size() == firstBytes_; });
}

void PausingWriter::resume() { unlink(root_.file("writer/gate").c_str()); }

// Call resume() first; with the gate still there the writer loops until Background's time limit
// kills it.
int PausingWriter::wait() { return writer_->wait().exitCode; }

std::vector<std::string> PausingWriter::asCaller(const std::vector<std::string>& command) {
  return asUser(kCaller, command, {kGroup});
}

// titled("A", 2) gives TITLE A, then rows numbered 1 and 2, then RESULT 1; with 0 rows the result
// follows the title directly.
std::string titled(const std::string& title, int rows) {
  std::string text = "TITLE " + title + "\n";
  for (int year = 1; year <= rows; ++year) text += "ROW " + std::to_string(year) + " 1 0 0 0 0\n";
  return text + "RESULT 1\n";
}

ConverterTest::ConverterTest(std::string program, std::string family)
    : program_(std::move(program)), family_(std::move(family)) {}

void ConverterTest::SetUp() {
  dir.mkdir("in");
  dir.mkdir("out");
}

RunResult ConverterTest::convert(const std::vector<std::string>& options) const {
  return runConverter(program_, dir.file("in"), dir.file("out"), dir.path(), options);
}

core::CaseFileContents ConverterTest::caseFile(const std::string& name) const {
  return readCase(dir.file("out/" + name));
}

}  // namespace qvx::test
