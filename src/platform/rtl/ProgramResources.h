#pragma once
// Bitmaps compiled into the program, found by number as a program's bitmap resources are. Each
// is the bytes of a BMP file. A part of the program that brings pictures of its own declares one
// TBitmapResource per picture at namespace scope; it is found from then on until the object is
// destroyed. A number declared twice finds the later declaration while both exist.
//
// Sounds compiled into the program are declared the same way, as TWaveResource objects with the
// bytes of a WAVE file, and found by name (without regard to letter case).

#include <optional>
#include <string>
#include <string_view>

class TBitmapResource {
public:
    TBitmapResource(int ident, std::string bmpFile);
    ~TBitmapResource();
    TBitmapResource(const TBitmapResource&) = delete;
    TBitmapResource& operator=(const TBitmapResource&) = delete;

    int Ident() const noexcept { return ident_; }
    const std::string& Bytes() const noexcept { return bytes_; }

private:
    int ident_;
    std::string bytes_;
};

// The BMP file bytes of bitmap resource `ident`; raises EResNotFound "Resource <ident> not
// found" when the program has none of that number.
std::string_view FindBitmapResource(int ident);

class TWaveResource {
public:
    TWaveResource(std::string name, std::string waveFile);
    ~TWaveResource();
    TWaveResource(const TWaveResource&) = delete;
    TWaveResource& operator=(const TWaveResource&) = delete;

    const std::string& Name() const noexcept { return name_; }
    const std::string& Bytes() const noexcept { return bytes_; }

private:
    std::string name_;
    std::string bytes_;
};

// A copy of the WAVE file bytes of sound resource `name`; none when the program has no sound of
// that name.
std::optional<std::string> FindWaveResource(std::string_view name);
