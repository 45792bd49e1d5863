// Runs one of the RBF tests' python scripts: python3 with the script (in
// this folder) and an input file; the lines it printed, none when it could
// not be run or failed.
#ifndef QRX_RBF_SCRIPT_SUPPORT_H
#define QRX_RBF_SCRIPT_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

inline std::vector<std::string> rbfRunScript(const char* script, const std::string& input, const std::string& output) {
  const std::string path = std::string(QRX_TEST_DATA_DIR) + "/../scoring/" + script;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(path.c_str()), const_cast<char*>(input.c_str()),
                  nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  std::vector<std::string> lines;
  if (spawned != 0) return lines;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return lines;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

#endif
