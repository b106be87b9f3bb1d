/*
 * Keeps a process-wide table of the bitmap and sound resource objects that currently exist, and
 * looks them up by number or by name. Each constructor adds its object to a table made on first
 * use, each destructor removes it again, and every access holds the table's mutex.
 */
#include "platform/rtl/ProgramResources.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct TResourceTable {
    std::mutex lock;
    std::vector<const TBitmapResource*> bitmaps;  // in order of declaration
    std::vector<const TWaveResource*> waves;      // the same
};

// Made on first use, so that resources declared at namespace scope in any file find it.
TResourceTable& Table()
{
    static TResourceTable table;
    return table;
}

}  // namespace

TBitmapResource::TBitmapResource(int ident, std::string bmpFile) : ident_(ident), bytes_(std::move(bmpFile))
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    // The table holds a pointer, not a copy, so the entry is valid only until this object's
    // destructor erases it.
    table.bitmaps.push_back(this);
}

TBitmapResource::~TBitmapResource()
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    std::erase(table.bitmaps, this);
}

std::string_view FindBitmapResource(int ident)
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    // Searches from the newest entry backwards, so a number registered twice finds the later
    // object.
    const auto found = std::find_if(table.bitmaps.rbegin(), table.bitmaps.rend(),
                                    [ident](const TBitmapResource* resource) { return resource->Ident() == ident; });
    if (found == table.bitmaps.rend()) {
        throw EResNotFound("Resource " + std::to_string(ident) + " not found");
    }
    // The view points into the resource object's own bytes and stays valid only while that object
    // exists.
    return (*found)->Bytes();
}

TWaveResource::TWaveResource(std::string name, std::string waveFile) : name_(std::move(name)), bytes_(std::move(waveFile))
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    table.waves.push_back(this);
}

TWaveResource::~TWaveResource()
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    std::erase(table.waves, this);
}

std::optional<std::string> FindWaveResource(std::string_view name)
{
    TResourceTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.lock);
    const auto found = std::find_if(table.waves.rbegin(), table.waves.rend(),
                                    [name](const TWaveResource* resource) { return SameText(resource->Name(), name); });
    if (found == table.waves.rend()) {
        return std::nullopt;
    }
    // Returns a copy, so the sound stays usable after the lock is released or the resource object
    // is destroyed.
    return (*found)->Bytes();
}
