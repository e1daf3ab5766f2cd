// The toolkit's random-access binary file: tk_file is the interface, tk_stdio_file its
// implementation over a stdio stream. Every failure is a tk_exception of level 1 with one of four
// messages; the object stays usable after a failed read or write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Mode bits: bit 0 opens an existing file for update; bits 0 and 1 together create a new or
// emptied file; no bit reads only.
constexpr unsigned char tk_file_write = 0x01;
constexpr unsigned char tk_file_create = 0x03;

class tk_file
{
public:
    tk_file(const tk_file&) = delete;
    tk_file& operator=(const tk_file&) = delete;

    // Reads length bytes at offset into buffer.
    virtual void get_at(std::uint32_t offset, void* buffer, std::uint32_t length) = 0;
    // The byte at offset.
    virtual std::uint8_t get_byte(std::uint32_t offset) = 0;
    // Two bytes at offset, little-endian.
    virtual std::uint16_t get_word(std::uint32_t offset) = 0;
    // Four bytes at offset, little-endian.
    virtual std::uint32_t get_dword(std::uint32_t offset) = 0;
    // Writes length bytes at offset; a gap after the end is filled with zero bytes.
    virtual void put_at(std::uint32_t offset, const void* data, std::uint32_t length) = 0;
    // The file size in bytes.
    virtual std::uint64_t get_length() = 0;

    // The absolute name the file was opened under.
    const std::string& get_name() const { return name; }

protected:
    // Makes the name absolute; in reading mode the file must exist and be readable
    // ("Bad path or busy with another process").
    tk_file(const std::string& file_name, unsigned char file_mode);
    // Not virtual: an object is destroyed as the class it was created as.
    ~tk_file();

    std::FILE* stream = nullptr;
    unsigned char mode = 0;
    std::string name;
};

class tk_stdio_file : public tk_file
{
public:
    // Opens the stream: "w+b" to create, "r+b" to update, "rb" to read ("Error opening file").
    tk_stdio_file(const std::string& file_name, unsigned char file_mode);
    ~tk_stdio_file() = default;

    void get_at(std::uint32_t offset, void* buffer, std::uint32_t length) override;
    std::uint8_t get_byte(std::uint32_t offset) override;
    std::uint16_t get_word(std::uint32_t offset) override;
    std::uint32_t get_dword(std::uint32_t offset) override;
    void put_at(std::uint32_t offset, const void* data, std::uint32_t length) override;
    std::uint64_t get_length() override;
};
