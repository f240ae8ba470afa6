/*
 * Gives a test its own temporary folder, writes diagrams into it through the drawing surface and
 * runs the command line program there through the shell. A test first makes its input with Diagram
 * or Put, then calls Cli or Python, which send the output to dot-files in the folder and read them
 * back into a Run. The folder goes with the fixture, so results must be read before the test ends.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {

// A scratch folder, diagrams made in it by code, and tavix-cli run there.
class CliRunner : public ::testing::Test {
 protected:
  struct Run {
    int status = -1;
    std::string out;
    std::string err;
  };

  CliRunner() : scope_(messages_) {
    char pattern[] = "/tmp/tavix-cli-run-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~CliRunner() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path At(const std::string& name) const { return dir_ / name; }

  static std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(At(name), std::ios::binary) << text;
  }

  // Builds a diagram with `build` and saves it as `name`.
  void Diagram(const std::string& name, const std::function<void(TDrawingSurface&)>& build) {
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    s.SetSize(800, 600);
    build(s);
    ASSERT_TRUE(SaveDiagramFile(s, At(name).string(), false).Ok());
  }

  static TEntity* Add(TDrawingSurface& s, const std::string& name) {
    auto e = std::make_unique<TEntity>(&s);
    e->SetEntityName(name);
    // Spaced by the count before the new one is added: x is 20, then 200, then 380.
    e->SetBounds(20 + 180 * static_cast<int>(s.Entities.Count()), 40, 0, 0);
    return s.AddEntity(std::move(e));
  }
  static TRelation* Relate(TDrawingSurface& s, TEntity* parent, TEntity* child) {
    auto r = std::make_unique<TRelation>(&s);
    r->Parent = parent;
    r->Child = child;
    r->Cardinality = TCardinality::ZeroOrMore;
    TRelation* added = s.AddRelation(std::move(r));
    added->SetDetached(false);
    return added;
  }

  // `env`: assignments (NAME='value' ...) put before the program.
  Run Cli(const std::string& args, const std::string& env = "") const {
    const std::string out = (dir_ / ".stdout").string();
    const std::string err = (dir_ / ".stderr").string();
    // The shell splits args itself, so a name with spaces needs its own quotes; env holds for this
    // one command.
    const std::string command = "cd '" + dir_.string() + "' && " + env + " '" TAVIX_CLI "' " + args + " >'" +
                                out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    // -1 marks an end other than a normal exit; no exit status (0 to 255) can equal it.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }

  // Runs a Python program in the folder; its exit status and what it printed.
  Run Python(const std::string& program) const {
    Put(".program.py", program);
    const std::string out = (dir_ / ".pyout").string();
    const std::string command = "cd '" + dir_.string() + "' && python3 .program.py >'" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), ""};
  }

 private:
  // Must stand before scope_: members are built in this order and destroyed in reverse, so the
  // service outlives the scope made from it.
  TRecordingMessageService messages_;
  TScopedMessageService scope_;
  std::filesystem::path dir_;
};

}  // namespace tavix::test
