// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny UCI engine for tests: it answers from a script instead of thinking,
// so what the program reads from an engine is known in advance.
//
// FAKE_UCI_SCRIPT names the script; FAKE_UCI_LOG (optional) a file where
// every line received is written, followed by "done WORD" once the replies
// to it are out. Script lines:
//   on WORD       the reactions below answer a received line starting WORD;
//                 WORD may be several words ("on position fen 8/8/..."):
//                 the longest that starts the line answers it
//   say TEXT      writes TEXT and a line end
//   raw TEXT      writes TEXT as it stands ("\n", "\x01" and "\\" escapes)
//   long N        writes N characters "x" without a line end
//   sleep MS      waits
//   crash         ends by SIGSEGV
//   exit N        ends with status N
//   hold          from now on, "quit" and the end of input are not heeded
// Without an "on quit", quit ends the program with status 0; without an
// "on stop", stop is answered "bestmove 0000", as every engine ends a search.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

bool held = false;

void Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) std::exit(3);
    done += static_cast<size_t>(n);
  }
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') {
      out += '\n';
    } else if (c == 'x' && i + 2 < text.size() + 1) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void Act(const std::string& action) {
  const size_t space = action.find(' ');
  const std::string verb = action.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : action.substr(space + 1);
  if (verb == "say") {
    Write(arg + "\n");
  } else if (verb == "raw") {
    Write(Unescape(arg));
  } else if (verb == "long") {
    Write(std::string(std::stoul(arg), 'x'));
  } else if (verb == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
  } else if (verb == "crash") {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  } else if (verb == "exit") {
    std::exit(std::atoi(arg.c_str()));
  } else if (verb == "hold") {
    held = true;
    signal(SIGTERM, SIG_IGN);
  }
}

}  // namespace

int main() {
  const char* script_name = std::getenv("FAKE_UCI_SCRIPT");
  const char* log_name = std::getenv("FAKE_UCI_LOG");
  std::map<std::string, std::vector<std::string>> reactions;
  if (script_name != nullptr) {
    std::ifstream script(script_name);
    std::string line, word;
    while (std::getline(script, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("on ", 0) == 0) {
        word = line.substr(3);
        reactions[word];
      } else if (!word.empty()) {
        reactions[word].push_back(line);
      } else {
        Act(line);  // before the first "on": at start
      }
    }
  }
  std::ofstream log;
  if (log_name != nullptr) log.open(log_name, std::ios::app);
  std::string received;
  for (;;) {
    if (!std::getline(std::cin, received)) {
      if (!held) return 0;
      std::cin.clear();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      continue;
    }
    const std::string word = received.substr(0, received.find(' '));
    if (log.is_open()) log << received << std::endl;
    auto it = reactions.end();
    for (auto r = reactions.begin(); r != reactions.end(); ++r) {
      const std::string& key = r->first;
      const bool starts =
          received.rfind(key, 0) == 0 && (received.size() == key.size() || received[key.size()] == ' ');
      if (starts && (it == reactions.end() || key.size() > it->first.size())) it = r;
    }
    if (it != reactions.end()) {
      for (const std::string& action : it->second) Act(action);
    } else if (word == "quit" && !held) {
      return 0;
    } else if (word == "stop") {
      Write("bestmove 0000\n");
    }
    if (log.is_open()) log << "done " << word << std::endl;
  }
}
