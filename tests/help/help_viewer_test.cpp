// The help viewer in the real binary, under a real pseudo-terminal: the keys
// are the bytes a terminal sends, the screen is read back through a screen
// model, and the terminal mode must be the same after the run as before
// (compared with `stty -g`), also when a signal ends the viewer. Without a
// terminal, the viewer must end by itself.
//
// Each test copies the binary into a scratch directory with a help file of
// its own beside it, since the viewer looks for the help file next to the
// program. The waits below only guard against a hang; they measure nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "screen_model.h"

extern char** environ;

namespace nivelo {
namespace {

using test::ScreenModel;
using testing::ChildEnd;
using testing::ChildOptions;
using testing::ScratchDir;
using testing::StreamsTogether;

const std::string kPrompt =
    "  Press 'PgDn' for next page 'PgUp' for previous, 'Esc' to exit Help file.";
const std::string kPgDn = "\x1b[6~";
const std::string kPgUp = "\x1b[5~";
const std::string kDown = "\x1b[B";
const std::string kUp = "\x1b[A";
const std::string kF1 = "\x1bOP";
const std::string kEsc = "\x1b";

const std::string kThreePages =
    "Alpha page\r\nsecond line of alpha\r\n.PA\r\nBravo page\r\n.PA\r\nCharlie page\r\n";

// Long enough for a sanitizer build on a busy machine; reached only by a hang.
constexpr auto kHangGuard = std::chrono::seconds(30);

// How a child process ended.
struct Ending {
  bool exited = false;  // ended by exit, with `code`
  int code = -1;
  int signal = 0;       // or ended by this signal
};

Ending EndingOf(int status) {
  Ending ending;
  if (WIFEXITED(status)) {
    ending.exited = true;
    ending.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  }
  return ending;
}

// The environment of this process without any HelpDir, plus `helpDir` if given.
std::vector<std::string> ChildEnvironment(const std::optional<std::string>& helpDir) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, 7);
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (name != "HELPDIR") env.push_back(text);
  }
  if (helpDir) env.push_back("HelpDir=" + *helpDir);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A scratch directory holding a copy of the binary, as the viewer looks for
// its help file beside the program.
class Installation {
 public:
  Installation() {
    std::filesystem::copy_file(NIVELO_BINARY, Binary());
    std::filesystem::permissions(Binary(), std::filesystem::perms::owner_all);
  }
  std::string Binary() const { return dir / "nivelo"; }
  void WriteHelp(const std::string& text) const { dir.Write("nivelo.HLP", text); }
  ScratchDir dir;
};

// In the session leader of a JobControl run: starts the viewer as a
// foreground job of its own, tells the test its process id, and ends the way
// the viewer ends. Its group has a parent in the session, so a stop signal
// really stops it.
[[noreturn]] void RunAsJob(std::vector<char*>& argv, std::vector<char*>& env, int pidPipe[2]) {
  int go[2];
  if (pipe(go) != 0) _exit(126);
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    char byte;
    close(go[1]);
    if (read(go[0], &byte, 1) != 1) _exit(126);  // wait until we own the terminal
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  setpgid(job, job);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, job);
  if (write(go[1], "g", 1) != 1) _exit(126);
  if (write(pidPipe[1], &job, sizeof job) != sizeof job) _exit(126);
  int status = 0;
  waitpid(job, &status, 0);
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// The binary running on a pseudo-terminal of 80 by 25.
class TerminalRun {
 public:
  /// How the program sits on the terminal.
  enum class Mode {
    Plain,         ///< standard input, output and error are the terminal
    QuietInput,    ///< standard input is /dev/null: keys reach it only through /dev/tty
    OutputToFile,  ///< standard output is the file "stdout" beside the binary
    JobControl,    ///< in a job of its own under a session leader, so Ctrl-Z stops it
  };

  TerminalRun(const Installation& installation, std::vector<std::string> args,
              std::optional<std::string> helpDir = std::nullopt, Mode mode = Mode::Plain) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave_, TIOCSWINSZ, &size);
    sttyBefore = Stty();

    std::vector<std::string> argv{installation.Binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ChildEnvironment(helpDir);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    int pidPipe[2] = {-1, -1};
    if (mode == Mode::JobControl && pipe(pidPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      testing::ResetChildSignals();
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      int quiet = open("/dev/null", O_RDWR);
      int outFile = mode == Mode::OutputToFile
                        ? open((installation.dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : slave_;
      dup2(mode == Mode::QuietInput ? quiet : slave_, 0);
      dup2(outFile, 1);
      dup2(slave_, 2);
      if (mode == Mode::JobControl) RunAsJob(argvPointers, envPointers, pidPipe);
      execve(argvPointers[0], argvPointers.data(), envPointers.data());
      _exit(127);
    }
    viewerPid_ = pid_;
    if (mode == Mode::JobControl) {
      close(pidPipe[1]);
      if (read(pidPipe[0], &viewerPid_, sizeof viewerPid_) != sizeof viewerPid_) viewerPid_ = -1;
      close(pidPipe[0]);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0 && !ending_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return pid_ > 0; }

  /// Types `bytes` on the terminal's keyboard.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  /// Reads the screen until `ready` holds; false when the program ended first
  /// or the hang guard ran out.
  bool WaitFor(const std::function<bool(const ScreenModel&)>& ready) {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!ready(screen)) {
      if (ending_ || std::chrono::steady_clock::now() > deadline) return false;
      Pump(50);
      CheckEnded();
    }
    return true;
  }

  /// Waits until page number `clears` is on the screen with its prompt.
  bool WaitForPage(int clears) {
    return WaitFor([clears](const ScreenModel& s) {
      return s.Clears() == clears && s.Row(25) == kPrompt;
    });
  }

  /// Waits for the program to end and reads what it wrote last.
  Ending Finish() {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!ending_ && std::chrono::steady_clock::now() < deadline) {
      Pump(50);
      CheckEnded();
    }
    if (!ending_) {
      ADD_FAILURE() << "the viewer did not end; screen:\n" << screen.Text();
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      ending_ = EndingOf(status);
    }
    while (Pump(0)) {
    }
    return *ending_;
  }

  /// The terminal's mode as `stty -g` prints it.
  std::string Stty() const {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
      dup2(slave_, 0);
      dup2(out[1], 1);
      close(out[0]);
      execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return text;
  }

  /// The viewer's process id.
  pid_t Pid() const { return viewerPid_; }

  /// Waits until the viewer is stopped by job control.
  bool WaitUntilStopped() {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream stat("/proc/" + std::to_string(viewerPid_) + "/stat");
      std::string line;
      std::getline(stat, line);
      std::size_t close = line.rfind(')');
      if (close != std::string::npos && line.compare(close + 2, 1, "T") == 0) return true;
      Pump(20);
    }
    return false;
  }

  ScreenModel screen;      ///< What the terminal shows.
  std::string sttyBefore;  ///< The mode before the program started.

 private:
  // Feeds what the program wrote to the screen; true when something came.
  bool Pump(int timeoutMs) {
    struct pollfd wait {};
    wait.fd = master_;
    wait.events = POLLIN;
    if (poll(&wait, 1, timeoutMs) <= 0 || (wait.revents & POLLIN) == 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }

  void CheckEnded() {
    int status = 0;
    if (!ending_ && waitpid(pid_, &status, WNOHANG) == pid_) ending_ = EndingOf(status);
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;         // the process started on the terminal
  pid_t viewerPid_ = -1;   // the viewer itself (under a session leader in a JobControl run)
  std::optional<Ending> ending_;
};

class HelpTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    int probe = posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) GTEST_SKIP() << "this system offers no pseudo-terminals";
    close(probe);
  }

  // Ends the run and checks that it left the terminal mode as it found it.
  Ending FinishAndCheckMode(TerminalRun& run) {
    Ending ending = run.Finish();
    EXPECT_EQ(run.Stty(), run.sttyBefore) << "terminal mode changed";
    return ending;
  }

  Installation installation;
};

// One key and the page it must bring: row 1 of the screen ("" for an empty page).
struct Step {
  const char* key;
  std::string bytes;
  std::string firstRow;
};

TEST_F(HelpTerminal, NoParametersPagesThroughTheHelpWithTheKeys) {
  installation.WriteHelp(kThreePages);
  TerminalRun run(installation, {});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  EXPECT_EQ(run.screen.Text(), "     Alpha page\n     second line of alpha\n" +
                                   std::string(22, '\n') + kPrompt + "\n");
  const Step steps[] = {
      {"PgDn", kPgDn, "     Bravo page"},
      {"PgDn", kPgDn, "     Charlie page"},
      {"PgDn on the last page", kPgDn, "     Charlie page"},
      {"PgUp", kPgUp, "     Bravo page"},
      {"p", "p", "     Alpha page"},
      {"P on the first page", "P", "     Alpha page"},
      {"n", "n", "     Bravo page"},
      {"N", "N", "     Charlie page"},
      {"Down arrow", kDown, "     Bravo page"},
      {"Up arrow", kUp, ""},
      {"PgDn from the empty page", kPgDn, "     Charlie page"},
      {"PgUp", kPgUp, "     Bravo page"},
      {"F1", kF1, ""},
      {"PgUp from the empty page", kPgUp, "     Bravo page"},
  };
  int page = 1;
  for (const Step& step : steps) {
    run.Type(step.bytes);
    ASSERT_TRUE(run.WaitForPage(++page)) << step.key << "\n" << run.screen.Text();
    EXPECT_EQ(run.screen.Row(1), step.firstRow) << step.key;
  }
  // Ignored keys change nothing; Esc then leaves, one line below the prompt.
  run.Type("xq \r");
  run.Type(kEsc);
  Ending ending = FinishAndCheckMode(run);
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.code, 0);
  EXPECT_EQ(run.screen.Clears(), page);
  EXPECT_EQ(run.screen.Row(24), kPrompt);
  EXPECT_EQ(run.screen.Row(25), "");
}

TEST_F(HelpTerminal, QuestionMarkShowsTheHelpWhateverFollows) {
  installation.WriteHelp(kThreePages);
  TerminalRun run(installation, {"?", "prog.pas", "/NUMBERS"});
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  EXPECT_EQ(run.screen.Row(1), "     Alpha page");
  run.Type(kEsc);
  Ending ending = FinishAndCheckMode(run);
  EXPECT_EQ(ending.code, 0);
  EXPECT_EQ(run.screen.Text().find("NIVELO"), std::string::npos) << "banner written";
}

TEST_F(HelpTerminal, LastOnTheLastPageLeavesAtAFinalBreakLineAndOnAnotherKey) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> keys;  // the last one ends the viewer
  };
  const Case cases[] = {
      {"final break line", "One\r\n.PA\r\nTwo\r\n.PA\r\n", {kPgDn, kPgDn}},
      {"Up arrow on the last page", "One\r\n.PA\r\nTwo\r\n", {kPgDn, kUp}},
      {"F1 on the only page", "One\r\n", {kF1}},
  };
  for (const Case& c : cases) {
    installation.WriteHelp(c.file);
    TerminalRun run(installation, {});
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      ASSERT_TRUE(run.WaitForPage(static_cast<int>(k) + 1)) << c.name << "\n" << run.screen.Text();
      run.Type(c.keys[k]);
    }
    Ending ending = FinishAndCheckMode(run);
    EXPECT_TRUE(ending.exited) << c.name;
    EXPECT_EQ(ending.code, 0) << c.name;
    EXPECT_EQ(run.screen.Clears(), static_cast<int>(c.keys.size())) << c.name;
  }
}

TEST_F(HelpTerminal, HelpDirWithATrailingSeparatorIsTheHelpFileDirectory) {
  installation.WriteHelp(kThreePages);
  installation.dir.Write("help/nivelo.HLP", "From HelpDir\r\n");
  TerminalRun run(installation, {}, installation.dir / "help/");
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  EXPECT_EQ(run.screen.Row(1), "     From HelpDir");
  run.Type(kEsc);
  EXPECT_EQ(FinishAndCheckMode(run).code, 0);
}

// The missing-file message, as it stands once its line end has moved it up.
std::string MissingMessage(const std::string& command) {
  return " No help available for command " + command + ". Press <RETURN>";
}

TEST_F(HelpTerminal, MissingHelpFileSaysSoAndWaitsForEnter) {
  struct Case {
    const char* name;
    std::optional<std::string> helpDirUnder;  // below the scratch directory
    std::string command;                      // as the message names it
  };
  const Case cases[] = {
      {"no file beside the program", std::nullopt, "nivelo"},
      {"HelpDir without a file", "empty/", "nivelo"},
      {"HelpDir without a trailing separator", "help", "helpnivelo"},
  };
  installation.dir.Write("help/nivelo.HLP", "From HelpDir\r\n");
  std::filesystem::create_directory(installation.dir / "empty");
  for (const Case& c : cases) {
    std::optional<std::string> helpDir;
    if (c.helpDirUnder) helpDir = installation.dir / *c.helpDirUnder;
    TerminalRun run(installation, {}, helpDir);
    ASSERT_TRUE(run.WaitFor([&](const ScreenModel& s) { return s.Row(24) == MissingMessage(c.command); }))
        << c.name << "\n" << run.screen.Text();
    run.Type("x \x1b[6~");
    run.Type("\r");
    Ending ending = FinishAndCheckMode(run);
    EXPECT_TRUE(ending.exited) << c.name;
    EXPECT_EQ(ending.code, 0) << c.name;
  }
}

TEST_F(HelpTerminal, MissingHelpFileIgnoresOtherKeys) {
  // Still waiting after the other keys, so Ctrl-C is what ends it.
  TerminalRun run(installation, {});
  ASSERT_TRUE(run.WaitFor([](const ScreenModel& s) { return s.Row(24) == MissingMessage("nivelo"); }))
      << run.screen.Text();
  run.Type("xn\x1b[6~");
  run.Type("\x03");
  Ending ending = FinishAndCheckMode(run);
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.signal, SIGINT);
}

TEST_F(HelpTerminal, OverLongHelpFileEndsWithCode1) {
  std::string file;
  for (int n = 1; n <= 201; ++n) file += "line " + std::to_string(n) + "\r\n";
  installation.WriteHelp(file);
  TerminalRun run(installation, {});
  Ending ending = FinishAndCheckMode(run);
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.code, 1);
  EXPECT_NE(run.screen.Text().find("Internal HELP buffer too small (200 lines)\n"),
            std::string::npos)
      << run.screen.Text();
  EXPECT_EQ(run.screen.Clears(), 0);
}

TEST_F(HelpTerminal, SignalsEndTheViewerWithTheTerminalRestored) {
  installation.WriteHelp(kThreePages);
  struct Case {
    std::string name;
    std::function<void(TerminalRun&)> send;
    int signal;
  };
  std::vector<Case> cases = {{"Ctrl-C", [](TerminalRun& run) { run.Type("\x03"); }, SIGINT}};
  // Every other signal that ends a process, sent from outside.
  for (int signal : testing::SignalsARunCleansUpAfter()) {
    cases.push_back({strsignal(signal), [signal](TerminalRun& run) { kill(run.Pid(), signal); },
                     signal});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run(installation, {});
    ASSERT_TRUE(run.WaitForPage(1)) << c.name << "\n" << run.screen.Text();
    c.send(run);
    Ending ending = FinishAndCheckMode(run);
    EXPECT_FALSE(ending.exited) << c.name;
    EXPECT_EQ(ending.signal, c.signal) << c.name;
  }
}

TEST_F(HelpTerminal, CtrlZGivesTheTerminalBackAndTheViewerGoesOnAfterwards) {
  installation.WriteHelp(kThreePages);
  TerminalRun run(installation, {}, std::nullopt, TerminalRun::Mode::JobControl);
  ASSERT_GT(run.Pid(), 0);
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  run.Type("\x1a");
  ASSERT_TRUE(run.WaitUntilStopped());
  EXPECT_EQ(run.Stty(), run.sttyBefore) << "raw mode kept while stopped";
  kill(run.Pid(), SIGCONT);
  // Raw mode is back: the key arrives without a line end.
  run.Type(kPgDn);
  ASSERT_TRUE(run.WaitForPage(2)) << run.screen.Text();
  EXPECT_EQ(run.screen.Row(1), "     Bravo page");
  run.Type(kEsc);
  Ending ending = FinishAndCheckMode(run);
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.code, 0);
}

TEST_F(HelpTerminal, ReadsTheKeysFromTheControllingTerminalWhenStdinIsRedirected) {
  installation.WriteHelp(kThreePages);
  TerminalRun run(installation, {"?"}, std::nullopt, TerminalRun::Mode::QuietInput);
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  run.Type(kPgDn);
  ASSERT_TRUE(run.WaitForPage(2)) << run.screen.Text();
  EXPECT_EQ(run.screen.Row(1), "     Bravo page");
  run.Type(kEsc);
  EXPECT_EQ(FinishAndCheckMode(run).code, 0);
}

// At a terminal, with standard output sent to a file: the help goes into the
// file as plain text, all pages at once, and the terminal sees none of it.
TEST_F(HelpTerminal, OutputIntoAFileIsThePlainTextAndTheTerminalStaysUntouched) {
  installation.WriteHelp("\x02" "Alpha\x02 page\r\n\r\nsecond line\r\n.PA\r\nBravo page\r\n");
  for (const std::vector<std::string>& words : {std::vector<std::string>{},
                                                std::vector<std::string>{"?", "x.pas"}}) {
    SCOPED_TRACE(::testing::PrintToString(words));
    TerminalRun run(installation, words, std::nullopt, TerminalRun::Mode::OutputToFile);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(FinishAndCheckMode(run).code, 0);
    EXPECT_EQ(run.screen.Clears(), 0) << run.screen.Text();
    EXPECT_EQ(run.screen.Text().find_first_not_of(" \n"), std::string::npos) << run.screen.Text();
    EXPECT_EQ(installation.dir.Read("stdout"),
              "     Alpha page\n\n     second line\n\n     Bravo page\n");
  }
}

TEST_F(HelpTerminal, ShippedHelpFileOpensOnItsFirstPage) {
  std::filesystem::copy_file(std::string(NIVELO_SOURCE_DIR) + "/nivelo.HLP",
                             installation.dir / "nivelo.HLP");
  TerminalRun run(installation, {});
  ASSERT_TRUE(run.WaitForPage(1)) << run.screen.Text();
  EXPECT_EQ(run.screen.Row(1).find("     NIVELO - re-indents Pascal source"), 0u);
  EXPECT_EQ(run.screen.BrightMask(1), ".....######");
  run.Type(kEsc);
  EXPECT_EQ(FinishAndCheckMode(run).code, 0);
}

// Without a terminal: no controlling terminal, and standard input closed,
// empty, or a pipe. The help must end by itself with exit code 0, and say
// what it has to say as plain text, without a single screen control.
TEST(HelpWithoutTerminal, EndsByItselfWithPlainText) {
  enum class Input { Closed, DevNull, Pipe };
  struct Case {
    const char* name;
    Input input;
    bool helpFile;
    std::string expected;  // in standard output
  };
  const Case cases[] = {
      {"stdin closed", Input::Closed, true, "Alpha page"},
      {"stdin empty", Input::DevNull, true, "Alpha page"},
      {"stdin a pipe", Input::Pipe, true, "Alpha page"},
      {"no help file, stdin closed", Input::Closed, false, "No help available for command nivelo"},
      {"no help file, stdin a pipe", Input::Pipe, false, "No help available for command nivelo"},
  };
  for (const Case& c : cases) {
    Installation installation;
    if (c.helpFile) installation.WriteHelp(kThreePages);
    ChildOptions options = StreamsTogether(installation.dir.Path());
    options.environment = ChildEnvironment(std::nullopt);
    if (c.input == Input::Closed) options.closedInput = true;
    if (c.input == Input::DevNull) options.inputFile = "/dev/null";
    // A few keys that do not end the viewer, then the end of the input.
    if (c.input == Input::Pipe) options.input = "xq";
    // Its own session: no controlling terminal, so no /dev/tty.
    testing::Child child({installation.Binary(), "?"}, options);
    ChildEnd end = child.Wait(kHangGuard);
    EXPECT_FALSE(end.timedOut) << c.name << ": the viewer did not end by itself";
    EXPECT_EQ(end.exitCode, 0) << c.name;
    EXPECT_NE(end.out.find(c.expected), std::string::npos) << c.name << "\n" << end.out;
    EXPECT_EQ(end.out.find('\x1b'), std::string::npos) << c.name << "\n" << end.out;
    EXPECT_EQ(end.out.find("Press"), std::string::npos) << c.name << "\n" << end.out;
  }
}

// Where the help file is found: HelpDir alone when it is set; else beside
// the program, else in share/nivelo beside the program's bin/.
TEST(HelpWithoutTerminal, FindsTheHelpFileBesideTheProgramThenInShare) {
  struct Case {
    const char* name;
    bool beside;
    bool inShare;
    bool helpDirSet;  // HelpDir names an empty directory
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"beside the program", true, false, false, "     beside\n", ""},
      {"in share/nivelo", false, true, false, "     shared\n", ""},
      {"beside wins over share", true, true, false, "     beside\n", ""},
      {"HelpDir is the only place", true, true, true, "", "No help available for command nivelo\n"},
      {"nowhere", false, false, false, "", "No help available for command nivelo\n"},
  };
  for (const Case& c : cases) {
    ScratchDir prefix;
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share/nivelo");
    std::filesystem::create_directories(prefix / "elsewhere");
    const std::string binary = prefix / "bin/nivelo";
    std::filesystem::copy_file(NIVELO_BINARY, binary);
    std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
    if (c.beside) prefix.Write("bin/nivelo.HLP", "beside\r\n");
    if (c.inShare) prefix.Write("share/nivelo/nivelo.HLP", "shared\r\n");
    ChildOptions options = testing::StreamsApart(prefix.Path());
    options.environment = ChildEnvironment(
        c.helpDirSet ? std::optional<std::string>(prefix / "elsewhere/") : std::nullopt);
    ChildEnd end = testing::RunChild({binary, "?"}, options);
    EXPECT_EQ(end.exitCode, 0) << c.name;
    EXPECT_EQ(end.out, c.out) << c.name;
    EXPECT_EQ(end.err, c.err) << c.name;
  }
}

// Into a pipe, what goes wrong with the help file goes to standard error,
// so that the pipe holds help or nothing; no key is waited for.
TEST(HelpWithoutTerminal, ComplaintsGoToStandardError) {
  std::string overLong;
  for (int n = 0; n <= 200; ++n) overLong += "line\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> helpFile;
    std::string err;
    int exitCode;
  };
  const Case cases[] = {
      {"no help file", std::nullopt, "No help available for command nivelo\n", 0},
      {"201 lines", overLong, "Internal HELP buffer too small (200 lines)\n", 1},
  };
  for (const Case& c : cases) {
    Installation installation;
    if (c.helpFile) installation.WriteHelp(*c.helpFile);
    ChildOptions options = testing::StreamsApart(installation.dir.Path());
    options.environment = ChildEnvironment(std::nullopt);
    testing::Child child({installation.Binary(), "?"}, options);
    ChildEnd end = child.Wait(kHangGuard);
    EXPECT_FALSE(end.timedOut) << c.name;
    EXPECT_EQ(end.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(end.out, "") << c.name;
    EXPECT_EQ(end.err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace nivelo
