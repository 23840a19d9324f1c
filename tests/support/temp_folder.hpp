/*
 * Ties a disk folder to an object's lifetime, so a test must keep the object for as long as it
 * uses path().
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace vortelan {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("vortelan-" + std::to_string(device()));
            // False means that the name exists already: draw another number rather than share that
            // folder.
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // With an error_code remove_all reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vortelan
