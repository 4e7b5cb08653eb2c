// The patch file reader and the folder copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "updater/CopyDir.hpp"
#include "updater/DeltaFile.hpp"

namespace fs = std::filesystem;

namespace {

// The tests use op 1 to keep, 2 to remove, 3 to store and 4 to diff, as AppliesEveryRecordInOrder
// shows; the op is written as a single byte.
struct Record {
    int op;
    std::string path;
    std::string data;  // Store and Diff
};

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A patch file: header, records, then the paths and data they point at.
std::string patch(const std::vector<Record>& records, std::string magic = "QARDQD", char version = 0) {
    // The header is 6 magic bytes, 1 version byte and a 4-byte count, which makes 11. Each record
    // adds 9 bytes (op, path offset, zero word), or 17 when it also has a data range. With one
    // store record, the blob starts at 28, so every offset below is absolute within the file.
    std::size_t tail = 11;
    for (const Record& r : records) tail += (r.op == 3 || r.op == 4) ? 17 : 9;
    std::string head = magic + version, blob;
    put32(head, static_cast<std::uint32_t>(records.size()));
    for (const Record& r : records) {
        head.push_back(static_cast<char>(r.op));
        put32(head, static_cast<std::uint32_t>(tail + blob.size()));
        blob += r.path + '\0';
        put32(head, 0);
        if (r.op == 3 || r.op == 4) {
            // The data starts just after the path's terminating zero and ends at its start plus
            // its length.
            put32(head, static_cast<std::uint32_t>(tail + blob.size()));
            put32(head, static_cast<std::uint32_t>(tail + blob.size() + r.data.size()));
            blob += r.data;
        }
    }
    return head + blob;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class DeltaFileTest : public ::testing::Test {
protected:
    fs::path root = fs::path(std::getenv("HOME")) / "delta";
    fs::path folder = root / "app";

    // This rebuilds the same three files from nothing; the bad-patch loop calls it again so that
    // each case starts fresh.
    void SetUp() override {
        fs::remove_all(root);
        write(folder / "keep.txt", "kept");
        write(folder / "gone.txt", "old");
        write(folder / "sub/data.bin", "before");
    }

    // Applies a patch; the failure's text, or "" when it applied.
    std::string apply(const std::string& bytes) {
        // The patch sits beside the folder, not inside it, so no record can reach it by a path
        // inside the folder.
        write(root / "p.delta", bytes);
        ::testing::internal::CaptureStdout();
        std::string failure;
        // Only DeltaFile::Failure becomes the returned text; any other exception escapes and fails
        // the test.
        try {
            DeltaFile(root / "p.delta").apply_to(folder);
        } catch (const DeltaFile::Failure& e) {
            failure = e.what();
        }
        ::testing::internal::GetCapturedStdout();
        return failure;
    }
};

TEST_F(DeltaFileTest, AppliesEveryRecordInOrder) {
    const std::string data("new\0bytes", 9);
    EXPECT_EQ(apply(patch({{1, "keep.txt", ""}, {2, "gone.txt", ""}, {3, "sub/data.bin", data}, {4, "keep.txt", "xx"}})), "");
    EXPECT_EQ(slurp(folder / "keep.txt"), "kept") << "a diff applies nothing";
    EXPECT_FALSE(fs::exists(folder / "gone.txt"));
    EXPECT_EQ(slurp(folder / "sub/data.bin"), data);
    // A patch with no records applies and reports no failure.
    EXPECT_EQ(apply(patch({})), "");
}

TEST_F(DeltaFileTest, BadPatchesFailAndKeepWhatWasApplied) {
    const std::string missing = "File missing: " + (folder / "nothing").string() + "\n";
    std::string truncated = patch({{3, "sub/data.bin", "0123456789"}});
    truncated.resize(truncated.size() - 4);  // the data range now ends past the file
    const struct {
        const char* what;
        std::string bytes;
        std::string failure;
    } cases[] = {
        {"a map file", patch({}, "QARDQM"), "Corrupt delta (magic)"},
        {"too short for the magic", "QARD", "Corrupt delta (magic)"},
        {"a newer version", patch({}, "QARDQD", 1), "Unreadable delta (too new)"},
        {"keep a missing file", patch({{1, "nothing", ""}}), missing},
        {"diff a missing file", patch({{4, "nothing", "d"}}), missing},
        {"climbs out", patch({{2, "gone.txt", ""}, {3, "../outside", "x"}}), "Bad delta (p)"},
        {"absolute path", patch({{3, "/tmp/outside", "x"}}), "Bad delta (p)"},
        {"unknown operation", patch({{2, "gone.txt", ""}, {9, "keep.txt", ""}}), "Bad delta (op)"},
        {"more records than bytes", patch({{1, "keep.txt", ""}}).substr(0, 15), "Bad delta (r)"},
        {"data range past the end", truncated, "Bad delta (r)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(apply(c.bytes), c.failure);
    }
    // Across every case, nothing was written outside the folder.
    EXPECT_FALSE(fs::exists(root / "outside"));
    SetUp();
    apply(patch({{2, "gone.txt", ""}, {3, "../outside", "x"}}));
    // The removal ahead of the climbing record has already happened and is not undone.
    EXPECT_FALSE(fs::exists(folder / "gone.txt")) << "records before the failure stay applied";
    // The failing store wrote nothing, so data.bin keeps its old bytes.
    EXPECT_EQ(slurp(folder / "sub/data.bin"), "before");
}

TEST_F(DeltaFileTest, CopyDirCopiesAWholeFolder) {
    ::testing::internal::CaptureStdout();
    CopyDir(folder, root / "copy");
    EXPECT_EQ(slurp(root / "copy/sub/data.bin"), "before");
    // A missing source throws runtime_error, and the copy's own output reports the cp -R exit
    // code, which is checked next.
    EXPECT_THROW(CopyDir(root / "absent", root / "copy2"), std::runtime_error);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cp -R failed (returned 1)"), std::string::npos) << out;
}

}  // namespace
