// Reads the compiled Windows resource file back and checks every resource the
// executable carries: manifest, version block and icon group with its images.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <tuple>

#include "png_header.h"
#include "res_file.h"
#include "version_info.h"

using namespace resources;

namespace {

// Numeric type ids as the .res file stores them, compared against ResId::number.
constexpr std::uint16_t kIcon = 3, kVersion = 16, kGroupIcon = 14, kManifest = 24;
constexpr std::uint16_t kEnglishUS = 1033, kNeutral = 0;

// A static local: the file is read and parsed on the first call, and every test then shares the
// entries, so the pointers entriesOfType returns stay valid.
const std::vector<ResEntry>& compiled() {
    static const std::vector<ResEntry> entries = readResFile(WINDOWS_RESOURCES_FILE);
    return entries;
}

std::vector<const ResEntry*> entriesOfType(std::uint16_t type) {
    std::vector<const ResEntry*> found;
    // number is an optional, so an entry with a text type compares unequal and is skipped.
    for (const auto& e : compiled())
        if (e.type.number == type) found.push_back(&e);
    return found;
}

const ResEntry& entry(std::uint16_t type, std::uint16_t name) {
    for (const auto* e : entriesOfType(type))
        if (e->name.number == name) return *e;
    // Throwing instead of returning null makes a missing resource fail the test with its type and
    // name.
    throw std::runtime_error("no resource of type " + std::to_string(type) + " named " + std::to_string(name));
}

// --- manifest helpers: the start tag of an element, its attributes, its text

struct Element {
    // npos when the element is absent; such an Element has an empty tag, so attribute gives
    // "<missing>".
    std::size_t position = std::string::npos;
    std::string tag;   // from '<' to '>'
    std::string text;  // up to the next '<'
};

Element element(const std::string& xml, const std::string& name, std::size_t from = 0) {
    // The character after the name must be whitespace, '/' or '>', so "assembly" does not match
    // "<assemblyIdentity".
    const std::regex start("<" + name + "[\\s/>]");
    std::smatch m;
    auto begin = xml.cbegin() + static_cast<std::ptrdiff_t>(from);
    if (!std::regex_search(begin, xml.cend(), m, start)) return {};
    Element e;
    // m.position counts from begin, so from is added back to get an offset in the whole text.
    e.position = from + static_cast<std::size_t>(m.position(0));
    const std::size_t close = xml.find('>', e.position);
    e.tag = xml.substr(e.position, close + 1 - e.position);
    // Text runs to the next '<': in <dpiAware ...>true</dpiAware> it is "true".
    e.text = xml.substr(close + 1, xml.find('<', close) - close - 1);
    return e;
}

std::string attribute(const Element& e, const std::string& name) {
    std::smatch m;
    // Whitespace is required before the name, so it cannot match the tail of a longer attribute
    // name. "<missing>" equals no expected value, so an absent attribute fails visibly.
    if (!std::regex_search(e.tag, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return "<missing>";
    return m[1];
}

}  // namespace

TEST(WindowsResources, HoldsManifestVersionBlockIconGroupAndItsSixImages) {
    // Icons are counted by id. Every other resource must match a (type, name, language) triple,
    // and the multiset also catches a duplicate.
    std::multiset<std::tuple<int, int, int>> others;
    std::set<std::uint16_t> iconIds;
    for (const auto& e : compiled()) {
        // ASSERT leaves the test before the optionals below are dereferenced.
        ASSERT_TRUE(e.type.number && e.name.number) << "every type and name is numeric";
        if (*e.type.number == kIcon) {
            EXPECT_EQ(e.language, kNeutral);
            iconIds.insert(*e.name.number);
        } else {
            others.emplace(*e.type.number, *e.name.number, e.language);
        }
    }
    const std::multiset<std::tuple<int, int, int>> expected{
        {kManifest, 1, kEnglishUS}, {kVersion, 1, kNeutral}, {kGroupIcon, 3, kNeutral}};
    EXPECT_EQ(others, expected);
    // Six distinct ids and six icon entries together rule out a repeated id.
    EXPECT_EQ(iconIds.size(), 6u);
    EXPECT_EQ(entriesOfType(kIcon).size(), 6u);
}

TEST(WindowsResources, ManifestDeclaresIdentityCompatibilityDpiLevelAndCommonControls) {
    const std::string xml = entry(kManifest, 1).data;

    // rfind from position 0 gives 0 only when the text starts with the declaration.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << xml.substr(0, 80);
    EXPECT_TRUE(std::all_of(xml.begin(), xml.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "plain ASCII, so valid UTF-8 without a byte-order mark";

    const Element root = element(xml, "assembly");
    EXPECT_EQ(attribute(root, "xmlns"), "urn:schemas-microsoft-com:asm.v1");
    EXPECT_EQ(attribute(root, "manifestVersion"), "1.0");

    // The parts, in this order.
    const std::vector<std::string> parts{"assemblyIdentity", "compatibility", "windowsSettings", "trustInfo",
                                         "dependency"};
    // Positions must strictly rise; the declaration comes first, so every element lies above 0.
    std::size_t previous = 0;
    for (const auto& part : parts) {
        const std::size_t at = element(xml, part).position;
        ASSERT_NE(at, std::string::npos) << part;
        EXPECT_GT(at, previous) << part << " out of order";
        previous = at;
    }

    const Element identity = element(xml, "assemblyIdentity");
    EXPECT_EQ(attribute(identity, "type"), "win32");
    EXPECT_EQ(attribute(identity, "version"), "1.0.0.0");
    EXPECT_EQ(attribute(identity, "processorArchitecture"), "*");
    EXPECT_FALSE(attribute(identity, "name").empty());

    const Element compatibility = element(xml, "compatibility");
    EXPECT_EQ(attribute(compatibility, "xmlns"), "urn:schemas-microsoft-com:compatibility.v1");
    std::set<std::string> supported;
    const std::size_t compatibilityEnd = xml.find("</compatibility>");
    // element gives npos once no match is left, which ends the loop, since npos is not below
    // compatibilityEnd.
    for (Element os = element(xml, "supportedOS"); os.position < compatibilityEnd;
         os = element(xml, "supportedOS", os.position + 1))
        supported.insert(attribute(os, "Id"));
    EXPECT_EQ(supported, (std::set<std::string>{
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                         }));
    // No supportedOS may appear after the compatibility section closes.
    EXPECT_EQ(xml.find("supportedOS", compatibilityEnd), std::string::npos);

    const Element dpiAware = element(xml, "dpiAware");
    EXPECT_EQ(attribute(dpiAware, "xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    EXPECT_EQ(dpiAware.text, "true");
    const Element dpiAwareness = element(xml, "dpiAwareness");
    EXPECT_EQ(attribute(dpiAwareness, "xmlns"), "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    EXPECT_EQ(dpiAwareness.text, "permonitorv2,system");
    // Searching from the end of compatibility skips any application element inside that section.
    EXPECT_EQ(attribute(element(xml, "application", compatibilityEnd), "xmlns"), "urn:schemas-microsoft-com:asm.v3");

    EXPECT_EQ(attribute(element(xml, "trustInfo"), "xmlns"), "urn:schemas-microsoft-com:asm.v3");
    const Element level = element(xml, "requestedExecutionLevel");
    EXPECT_EQ(attribute(level, "level"), "asInvoker");
    EXPECT_EQ(attribute(level, "uiAccess"), "false");

    // Searching from dependentAssembly skips the assemblyIdentity checked above and finds the one
    // naming the dependency.
    const Element controls = element(xml, "assemblyIdentity", element(xml, "dependentAssembly").position);
    EXPECT_GT(controls.position, element(xml, "dependency").position);
    EXPECT_EQ(attribute(controls, "type"), "win32");
    EXPECT_EQ(attribute(controls, "name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(attribute(controls, "version"), "6.0.0.0");
    EXPECT_EQ(attribute(controls, "processorArchitecture"), "*");
    EXPECT_EQ(attribute(controls, "language"), "*");
    EXPECT_EQ(attribute(controls, "publicKeyToken"), "6595b64144ccf1df");
}

TEST(WindowsResources, VersionBlockHasFixedValuesNeutralStringTableAndTranslation) {
    const VersionNode root = parseVersionInfo(entry(kVersion, 1).data);

    // Fields are little-endian 32-bit words at index times 4, so 52 bytes hold indices 0 to 12;
    // indices 1, 11 and 12 are not checked.
    ASSERT_EQ(root.value.size(), 52u) << "VS_FIXEDFILEINFO";
    auto field = [&](int index) { return readU32(root.value, static_cast<std::size_t>(index) * 4); };
    EXPECT_EQ(field(0), 0xFEEF04BDu) << "signature";
    // The first number sits in the high half: 0x00010000 reads as 1 and 0.
    EXPECT_EQ(field(2), 0x00010000u) << "file version 1.0";
    EXPECT_EQ(field(3), 0x00000000u) << "file version .0.0";
    EXPECT_EQ(field(4), 0u) << "product version 0.0";
    EXPECT_EQ(field(5), 0u) << "product version .0.0";
    EXPECT_EQ(field(6), 0x3Fu) << "flags mask";
    EXPECT_EQ(field(7), 0u) << "flags";
    EXPECT_EQ(field(8), 0x40004u) << "operating system";
    EXPECT_EQ(field(9), 1u) << "file type: application";
    EXPECT_EQ(field(10), 0u) << "file subtype";

    const VersionNode* strings = root.child(u"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u) << "one string table";
    const VersionNode& table = strings->children[0];
    EXPECT_EQ(table.key, u"000004b0");
    std::map<std::u16string, std::u16string> values;
    // Keying by name makes extra strings fail the comparison, as well as missing ones.
    for (const auto& s : table.children) {
        EXPECT_TRUE(s.isText);
        values[s.key] = s.text;
    }
    const std::map<std::u16string, std::u16string> expected{
        {u"CompanyName", u"Tolvarn"},
        {u"FileDescription", u"Tolvarn"},
        {u"ProductName", u"Tolvarn"},
        {u"ProductVersion", u"1.0.0"},
    };
    EXPECT_EQ(values, expected) << "and no FileVersion string";

    const VersionNode* vars = root.child(u"VarFileInfo");
    ASSERT_NE(vars, nullptr);
    const VersionNode* translation = vars->child(u"Translation");
    ASSERT_NE(translation, nullptr);
    // Two 16-bit values, language then code page, which agree with the table key 000004b0.
    ASSERT_EQ(translation->value.size(), 4u);
    EXPECT_EQ(readU16(translation->value, 0), 0x0000u) << "language";
    EXPECT_EQ(readU16(translation->value, 2), 0x04B0u) << "code page";
}

TEST(WindowsResources, IconGroupListsSixPngImagesLargestFirst) {
    const std::string group = entry(kGroupIcon, 3).data;
    // A 6-byte header, then 14 bytes per image.
    ASSERT_EQ(group.size(), 6u + 6 * 14) << "GRPICONDIR with six entries";
    EXPECT_EQ(readU16(group, 0), 0u) << "reserved";
    EXPECT_EQ(readU16(group, 2), 1u) << "type: icon";
    EXPECT_EQ(readU16(group, 4), 6u) << "count";

    // Largest first. 256 does not fit the one-byte width, so the check expects 256 % 256, which is
    // 0.
    const std::uint32_t sizes[] = {256, 128, 64, 48, 32, 16};
    std::set<std::uint16_t> referenced;
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("image of " + std::to_string(sizes[i]) + " px");
        // Image i starts at 6 + 14 * i: the third, i = 2, starts at 34.
        const std::size_t at = 6 + 14 * i;
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(group[at + k]); };
        EXPECT_EQ(byte(0), sizes[i] % 256) << "width";
        EXPECT_EQ(byte(1), sizes[i] % 256) << "height";
        EXPECT_EQ(byte(2), 0) << "colour count";
        EXPECT_EQ(byte(3), 0) << "reserved";
        EXPECT_EQ(readU16(group, at + 4), 1u) << "planes";
        EXPECT_EQ(readU16(group, at + 6), 32u) << "bits per pixel";
        // Bytes 12 and 13 name the icon resource holding the image; entry throws if none exists.
        const std::uint16_t id = readU16(group, at + 12);
        referenced.insert(id);

        const ResEntry& image = entry(kIcon, id);
        // Bytes 8 to 11 must equal that resource's data size.
        EXPECT_EQ(readU32(group, at + 8), image.data.size()) << "bytes in resource";
        const auto png = readPngHeader(image.data);
        ASSERT_TRUE(png) << "stored as a PNG stream";
        EXPECT_EQ(png->width, sizes[i]);
        EXPECT_EQ(png->height, sizes[i]);
        EXPECT_EQ(png->bitDepth, 8);
        EXPECT_EQ(png->colourType, 6) << "RGBA: 32 bits per pixel";
    }
    // Six distinct ids mean no image is listed twice.
    EXPECT_EQ(referenced.size(), 6u) << "each image listed once";
}
