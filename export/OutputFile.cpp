/*
 * Collects an export's bytes in a 64 KiB buffer and hands them to a stdio file in large writes.
 * flushed_ counts what has left the buffer, so Patch can tell whether an offset still lies in the
 * buffer or must be reached by seeking. Only the first failure and its errno are kept; after it,
 * writes stop while offsets keep counting. Calls go Open, then Put and Patch, then Close or
 * Discard, and a file that is not whole is removed.
 */
#include "export/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <sys/types.h>

namespace ombrelix {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

void MemorySink::Patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)
{
    // Example: with 10 bytes held, offset 6 and count 4 fit; offset 8 and count 4 throw.
    if (offset + count > data.size())
        throw std::out_of_range("patch past the end of the bytes written");
    std::memcpy(data.data() + offset, bytes, count);
}

OutputFile::~OutputFile()
{
    if (file_)
        Discard();
}

bool OutputFile::Open(const std::string& path)
{
    // Opening again drops and removes the previous file.
    if (file_)
        Discard();
    path_ = path;
    failure_ = FileFailure::None;
    failureErrno_ = 0;
    flushed_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        Fail(FileFailure::Create);
        path_.clear();  // not ours: never removed
        return false;
    }
    return true;
}

void OutputFile::Fail(FileFailure failure)
{
    // Later failures keep the first cause and its errno.
    if (failure_ == FileFailure::None) {
        failure_ = failure;
        failureErrno_ = errno;
    }
}

std::string OutputFile::FailureReason() const
{
    return failure_ == FileFailure::None || failureErrno_ == 0 ? std::string()
                                                                : std::generic_category().message(failureErrno_);
}

void OutputFile::Flush()
{
    if (!file_ || buffer_.empty())
        return;
    // After a failure the bytes are dropped, yet flushed_ still advances so offsets stay those the
    // caller counted.
    if (failure_ == FileFailure::None && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        Fail(FileFailure::Write);
    flushed_ += buffer_.size();
    buffer_.clear();
}

void OutputFile::Put(const std::uint8_t* bytes, std::size_t count)
{
    if (!file_)
        return;
    // Example: 60000 bytes buffered and 10000 more flush first, then buffer; 70000 at once go
    // straight to the file.
    if (buffer_.size() + count > kBufferSize) {
        Flush();
        if (count >= kBufferSize) {
            if (failure_ == FileFailure::None && std::fwrite(bytes, 1, count, file_) != count)
                Fail(FileFailure::Write);
            flushed_ += count;
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void OutputFile::Patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)
{
    if (!file_)
        return;
    if (offset >= flushed_ && offset + count <= flushed_ + buffer_.size()) {
        std::memcpy(buffer_.data() + (offset - flushed_), bytes, count);
        return;
    }
    Flush();
    if (failure_ != FileFailure::None)
        return;
    // Seeking back to the end afterwards lets later Puts append.
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fwrite(bytes, 1, count, file_) != count ||
        fseeko(file_, 0, SEEK_END) != 0)
        Fail(FileFailure::Write);
}

bool OutputFile::Close()
{
    if (!file_)
        return failure_ == FileFailure::None;
    Flush();
    if (failure_ == FileFailure::None && std::fflush(file_) != 0)
        Fail(FileFailure::Write);
    if (std::fclose(file_) != 0)
        Fail(FileFailure::Close);
    file_ = nullptr;
    if (failure_ != FileFailure::None)
        std::remove(path_.c_str());
    return failure_ == FileFailure::None;
}

void OutputFile::Discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    buffer_.clear();
    if (!path_.empty())
        std::remove(path_.c_str());
}

}
