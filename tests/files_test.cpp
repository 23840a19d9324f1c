#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

TEST(DiskFolder, CreateAppendReadTruncate) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.exists("A.TXT"));
    EXPECT_FALSE(folder.read_all("A.TXT").has_value());
    EXPECT_TRUE(folder.append("A.TXT", "one\r\n"));  // created when missing
    EXPECT_TRUE(folder.append("A.TXT", "two\r\n"));
    EXPECT_EQ(folder.read_all("A.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(folder.size("A.TXT"), 10U);
    EXPECT_TRUE(folder.truncate("A.TXT", 5));
    EXPECT_EQ(folder.read_all("A.TXT"), "one\r\n");
    EXPECT_TRUE(folder.create_empty("A.TXT"));
    EXPECT_EQ(folder.read_all("A.TXT"), "");
    EXPECT_TRUE(folder.exists("A.TXT"));
}

TEST(DiskFolder, FailuresAreReportedNotThrown) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "DIR.TXT");
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.exists("DIR.TXT"));
    EXPECT_FALSE(folder.create_empty("DIR.TXT"));
    EXPECT_FALSE(folder.append("DIR.TXT", "x"));
    EXPECT_FALSE(folder.read_all("DIR.TXT").has_value());
    EXPECT_FALSE(folder.size("DIR.TXT").has_value());

    DiskFolder missing(temp.path() / "no" / "such");
    EXPECT_FALSE(missing.create_empty("A.TXT"));
    EXPECT_FALSE(missing.append("A.TXT", "x"));
    EXPECT_FALSE(missing.truncate("A.TXT", 0));
}

}  // namespace
}  // namespace vortelan

namespace vortelan {
namespace {

TEST(DiskFolder, ReadViewReusesItsBufferAndSeesEveryByte) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.read_view("A.TXT").has_value());
    const std::string big(100000, 'b');
    ASSERT_TRUE(folder.append("A.TXT", big));
    EXPECT_EQ(folder.read_view("A.TXT"), big);
    ASSERT_TRUE(folder.create_empty("A.TXT"));
    EXPECT_EQ(folder.read_view("A.TXT"), "");
    ASSERT_TRUE(folder.append("A.TXT", "short"));
    EXPECT_EQ(folder.read_view("A.TXT"), "short");  // nothing of the longer read before shows
    ASSERT_TRUE(folder.append("A.TXT", big + big + big));
    EXPECT_EQ(folder.read_view("A.TXT")->size(), 300005U);
    std::filesystem::create_directory(temp.path() / "DIR.TXT");
    EXPECT_FALSE(folder.read_view("DIR.TXT").has_value());
}

}  // namespace
}  // namespace vortelan

namespace vortelan {
namespace {

TEST(DiskFolder, OpensRegularFilesForReadingInPieces) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.stamp("A.TXT").has_value());
    EXPECT_EQ(folder.open_for_reading("A.TXT"), nullptr);
    ASSERT_TRUE(folder.append("A.TXT", "0123456789"));
    const auto before = folder.stamp("A.TXT");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 10U);

    auto file = folder.open_for_reading("A.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->stamp(), *before);
    std::array<char, 4> piece{};
    EXPECT_EQ(file->read_at(8, piece), 2U);
    EXPECT_EQ(std::string_view(piece.data(), 2), "89");
    EXPECT_EQ(file->read_at(10, piece), 0U);

    ASSERT_TRUE(folder.append("A.TXT", "x"));
    EXPECT_NE(folder.stamp("A.TXT"), before);
    EXPECT_EQ(folder.stamp("A.TXT")->inode, before->inode);

    std::filesystem::create_directory(temp.path() / "DIR.TXT");
    EXPECT_FALSE(folder.stamp("DIR.TXT").has_value());
    EXPECT_EQ(folder.open_for_reading("DIR.TXT"), nullptr);
}

}  // namespace
}  // namespace vortelan
