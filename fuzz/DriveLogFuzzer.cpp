// Fuzzes the reading of a drive log: the bytes become "log.dat", "addresses.txt" and "name.txt" of one log on a
// throw-away device, which are read whole, sampled, and listed.
#include "framework/base/InstallFolder.h"
#include "services/location/DriveLogStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class DriveLogFuzzDevice {
public:
    DriveLogFuzzDevice()
    {
        // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/velmora-fuzz-drivelog-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("VELMORA_DEVICE", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root / ".device" / "run");
        std::filesystem::create_directories(folder());
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
    }
    ~DriveLogFuzzDevice()
    {
        // With an error code, remove_all does not throw file system errors out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // A copy would remove the same folder a second time, and while the other object still uses it.
    DriveLogFuzzDevice(const DriveLogFuzzDevice&) = delete;
    DriveLogFuzzDevice& operator=(const DriveLogFuzzDevice&) = delete;

    // The last part is the log's id in decimal and has to match the id the fuzz target reads.
    std::filesystem::path folder() const { return m_root / "Program Files" / "Velmora" / "logs" / "1700000000"; }
    void write(const char* name, const std::uint8_t* data, std::size_t size) const
    {
        // Opening truncates the file, so a shorter input keeps no bytes of the one before.
        std::ofstream(folder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built by the first input and shared by the later ones; its folder goes when the process
    // exits normally.
    static const DriveLogFuzzDevice device;
    constexpr std::int32_t id = 1700000000;
    std::vector<TrackPoint> points;
    device.write("log.dat", data, size);
    readDriveLogEnds(id, &points);
    // Written afresh so that the point reads start from the input itself, whatever the read of the
    // ends left in the file.
    device.write("log.dat", data, size);
    readDriveLogPoints(id, &points, 50);
    readDriveLogPoints(id, &points, 100000);
    device.write("addresses.txt", data, size);
    device.write("name.txt", data, size);
    std::wstring departure, destination, name;
    readDriveLogAddresses(id, &departure, &destination);
    readDriveLogName(id, &name);
    std::vector<DriveLogListEntry> list;
    // The listing comes last, when all three files of the log have been written from this input.
    listDriveLogs(&list);
    return 0;
}
