#pragma once
// A file written by an export: buffered, remembers the first failure (creating, writing
// or closing it), and can take itself back so that no half-written file stays behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ombrelix {

// Why a written file is not whole; None when it is.
enum class FileFailure { None, Create, Write, Close };

// Where the export writers put their bytes. Tests collect them in memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Put(const std::uint8_t* bytes, std::size_t count) = 0;
    // Writes count bytes at offset (bytes already put), for lengths known only at the end.
    virtual void Patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
};

// Bytes kept in memory.
class MemorySink : public ByteSink {
public:
    void Put(const std::uint8_t* bytes, std::size_t count) override { data.insert(data.end(), bytes, bytes + count); }
    void Patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override;
    std::vector<std::uint8_t> data;
};

class OutputFile : public ByteSink {
public:
    OutputFile() = default;
    ~OutputFile() override;  // an open file is discarded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or empties the file; false (failure Create) when that is impossible.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    void Put(const std::uint8_t* bytes, std::size_t count) override;
    void Put(const std::string& text) { Put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
    void Patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override;

    // Writes what is buffered and closes; true when the file is whole. After a failure
    // the file is removed.
    bool Close();
    // Closes and removes the file (a cancelled or failed export).
    void Discard();

    FileFailure Failure() const { return failure_; }
    // The system's words for why the file failed; empty when it did not.
    std::string FailureReason() const;

private:
    void Flush();
    // Records the first failure with the system's error number of the moment.
    void Fail(FileFailure failure);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t flushed_ = 0;  // bytes handed to the file so far
    FileFailure failure_ = FileFailure::None;
    int failureErrno_ = 0;
};

}
