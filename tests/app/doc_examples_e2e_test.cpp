// The examples of README.md and docs/ that run on the demo host or on a
// simulated host, run as written: a stale example fails here. A fenced block
// whose info string is "sh demo" or "sh simhost" is run line by line (the
// rules are in docs/testing.md); every other block is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e_host.h"

namespace {

namespace fs = std::filesystem;
using e2e::joined;
using testsupport::RunResult;

enum class BlockKind { Demo, SimHost };

struct Example {
    std::vector<std::string> words;
    int code = 0;
    int line = 0;  // in its file
};

struct Block {
    std::string file;  // relative to the source tree
    BlockKind kind;
    std::vector<Example> examples;
};

// Shell words: blanks separate, single and double quotes group, and an
// unquoted '#' after a blank starts the comment (returned in `comment`).
bool shell_words(const std::string& line, std::vector<std::string>& words, std::string& comment) {
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '#' && !in_word) {
            comment = line.substr(i + 1);
            break;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote) return false;
    if (in_word) words.push_back(word);
    return true;
}

// "exit N" at the start of a comment: the code the line must exit with.
int expected_code(const std::string& comment) {
    const size_t start = comment.find_first_not_of(' ');
    if (start == std::string::npos || comment.compare(start, 5, "exit ") != 0) return 0;
    return std::stoi(comment.substr(start + 5));
}

std::vector<Block> blocks_of(const std::string& relative) {
    std::vector<Block> blocks;
    const auto lines = testsupport::split_lines(testsupport::read_text(std::string(LANVORA_SOURCE_DIR) + "/" + relative));
    std::optional<Block> open;
    bool in_other = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.rfind("```", 0) == 0) {
            if (open) {
                blocks.push_back(*open);
                open.reset();
            } else if (in_other) {
                in_other = false;
            } else if (line == "```sh demo") {
                open = Block{relative, BlockKind::Demo, {}};
            } else if (line == "```sh simhost") {
                open = Block{relative, BlockKind::SimHost, {}};
            } else {
                in_other = true;
            }
            continue;
        }
        if (!open) continue;
        Example example;
        example.line = static_cast<int>(n + 1);
        std::string comment;
        EXPECT_TRUE(shell_words(line, example.words, comment)) << relative << ":" << n + 1 << ": unbalanced quote";
        if (example.words.empty()) continue;
        example.code = expected_code(comment);
        open->examples.push_back(example);
    }
    EXPECT_FALSE(open) << relative << ": a run block is not closed";
    return blocks;
}

std::vector<std::string> documents() {
    std::vector<std::string> files{"README.md"};
    std::vector<std::string> docs;
    for (const auto& entry : fs::directory_iterator(std::string(LANVORA_SOURCE_DIR) + "/docs"))
        if (entry.path().extension() == ".md") docs.push_back("docs/" + entry.path().filename().string());
    std::sort(docs.begin(), docs.end());
    files.insert(files.end(), docs.begin(), docs.end());
    return files;
}

std::string program_of(const std::string& word) { return fs::path(word).filename().string(); }

// Runs the examples of one block: a demo block in a fresh copy of demo/, a
// simulated-host block on a host of its own that a lanvora-simhost line
// replaces; the runs' working folder is the block's own.
void run_block(const Block& block) {
    testsupport::TempDir dir;
    std::unique_ptr<e2e::DemoHost> demo;
    std::unique_ptr<e2e::SimHost> default_host;
    std::string host;  // the simulated host in use
    std::vector<std::string> written;
    if (block.kind == BlockKind::Demo) {
        demo = std::make_unique<e2e::DemoHost>();
    } else {
        default_host = std::make_unique<e2e::SimHost>(std::vector<std::string>{});
        host = default_host->root();
    }
    for (const Example& example : block.examples) {
        std::vector<std::string> words = example.words;
        const std::string where = block.file + ":" + std::to_string(example.line) + ": " + joined(words);
        // The host named in the line is the block's own.
        if (words.front().rfind("LANVORA_SIM_ROOT=", 0) == 0) words.erase(words.begin());
        ASSERT_FALSE(words.empty()) << where;
        const std::string program = program_of(words.front());
        const std::vector<std::string> args(words.begin() + 1, words.end());
        RunResult r;
        if (program == "lanvora-simhost") {
            ASSERT_EQ(block.kind, BlockKind::SimHost) << where << ": a host is written in a simhost block only";
            ASSERT_FALSE(args.empty()) << where;
            host = dir.file("host" + std::to_string(written.size()));
            written.push_back(host);
            std::vector<std::string> options(args.begin(), args.end() - 1);
            options.push_back(host);
            r = testsupport::run_program("lanvora-simhost", options, "");
        } else if (program == "lanvora") {
            r = demo ? demo->lanvora(args) : testsupport::run_program("lanvora", args, host, "", dir.path());
        } else {
            ADD_FAILURE() << where << ": a run block holds lanvora and lanvora-simhost lines only";
            continue;
        }
        EXPECT_EQ(r.exit_code, example.code) << where << "\n" << r.out << r.err;
    }
    for (const auto& root : written) testsupport::remove_host_semaphores(root);
}

TEST(DocExamples, MarkedExamplesRunAsWritten) {
    int demo_blocks = 0, sim_blocks = 0;
    for (const auto& file : documents()) {
        for (const Block& block : blocks_of(file)) {
            SCOPED_TRACE(block.file);
            EXPECT_FALSE(block.examples.empty()) << block.file << ": an empty run block";
            (block.kind == BlockKind::Demo ? demo_blocks : sim_blocks) += 1;
            run_block(block);
        }
    }
    // The README shows both kinds; losing the markers would silence the test.
    EXPECT_GE(demo_blocks, 1);
    EXPECT_GE(sim_blocks, 1);
}

// The block reader itself: quotes, comments and the expected code.
TEST(DocExamples, ReadsWordsCommentsAndCodes) {
    const struct {
        const char* line;
        std::vector<std::string> words;
        int code;
    } cases[] = {
        {"lanvora -i", {"lanvora", "-i"}, 0},
        {"lanvora -teamlist   # exit 29: no team list", {"lanvora", "-teamlist"}, 29},
        {"lanvora -pinfo 1    # port 1", {"lanvora", "-pinfo", "1"}, 0},
        {"x --fault \"eth1 read a#b errno=EIO\" /tmp/h", {"x", "--fault", "eth1 read a#b errno=EIO", "/tmp/h"}, 0},
        {"lanvora -n 1 Port_Alias 'a b'", {"lanvora", "-n", "1", "Port_Alias", "a b"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string comment;
        ASSERT_TRUE(shell_words(c.line, words, comment)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
        EXPECT_EQ(expected_code(comment), c.code) << c.line;
    }
    std::vector<std::string> words;
    std::string comment;
    EXPECT_FALSE(shell_words("lanvora -n 1 Port_Alias 'open", words, comment));
}

}  // namespace
