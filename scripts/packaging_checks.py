#!/usr/bin/env python3
"""Checks of the platform packaging files, used by scripts/check-packaging.sh.

  packaging_checks.py res FILE.res     Windows resources compiled by windres
  packaging_checks.py plist FILE       the configured macOS Info.plist
  packaging_checks.py icns FILE.icns   the macOS icon
  packaging_checks.py pngs FOLDER      the rendered icon PNGs

Each prints what it checked and exits non-zero with the reasons on failure.
"""
import plistlib
import struct
import sys
import xml.etree.ElementTree as ET

FAILURES = []


def report(start, text):
    """Prints what a check confirmed, unless it found faults."""
    if len(FAILURES) == start:
        print(text)


def expect(condition, message):
    if not condition:
        FAILURES.append(message)
    return condition


# --- Windows .res -----------------------------------------------------------

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

VERSION_STRINGS = [
    ("CompanyName", "Brennock Software"),
    ("FileVersion", "1.0.0.0"),
    ("FileDescription", ""),
    ("ProductVersion", "1.0.0.0"),
    ("ProductName", "Tallywick"),
    ("OriginalFilename", "Tallywick.exe"),
    ("InternalName", "Tallywick"),
    ("LongVersion", "Brennock Software"),
    ("PackageInfo", ""),
    ("Release", "Final"),
]

ICON_IMAGES = sorted([(16, 8), (32, 8), (48, 8), (16, 32), (32, 32), (48, 32), (256, 32)])


def align4(n):
    return (n + 3) & ~3


def read_id(buf, pos):
    """A resource type or name: 0xFFFF + number, or a UTF-16 string."""
    if struct.unpack_from("<H", buf, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", buf, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", buf, end)[0] != 0:
        end += 2
    return buf[pos:end].decode("utf-16-le"), end + 2


def read_res(data):
    """{(type, name): bytes} of every resource in a .res file."""
    resources, pos = {}, 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from("<II", data, pos)
        kind, p = read_id(data, pos + 8)
        name, p = read_id(data, p)
        body = data[pos + header_size:pos + header_size + size]
        if not (kind == 0 and size == 0):
            resources[(kind, name)] = body
        pos = align4(pos + header_size + size)
    return resources


def read_version_node(buf, pos):
    """One node of a VS_VERSIONINFO tree: (key, type, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", buf, pos)
    end = pos + length
    p = pos + 6
    key_end = p
    while struct.unpack_from("<H", buf, key_end)[0] != 0:
        key_end += 2
    key = buf[p:key_end].decode("utf-16-le")
    p = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = buf[p:p + value_bytes]
    p = align4(p + value_bytes)
    children = []
    while p < end:
        child = read_version_node(buf, p)
        children.append(child)
        p = align4(child[4])
    return key, kind, value, children, end


def text_of(value):
    return value.decode("utf-16-le").rstrip("\0")


def check_version(body):
    start = len(FAILURES)
    key, _, fixed, children, _ = read_version_node(body, 0)
    expect(key == "VS_VERSION_INFO", f"version resource key is {key!r}")
    (signature, _, file_ms, file_ls, prod_ms, prod_ls, _, _, _, file_type, _, _, _) = \
        struct.unpack("<13I", fixed[:52])
    expect(signature == 0xFEEF04BD, "fixed file info signature missing")
    expect((file_ms, file_ls) == (0x00010000, 0), f"file version is {file_ms:#x}.{file_ls:#x}, want 1.0.0.0")
    expect((prod_ms, prod_ls) == (0x00010000, 0), f"product version is {prod_ms:#x}.{prod_ls:#x}, want 1.0.0.0")
    expect(file_type == 1, "file type is not VFT_APP")
    blocks = {c[0]: c for c in children}
    expect(set(blocks) == {"StringFileInfo", "VarFileInfo"}, f"version blocks are {sorted(blocks)}")
    tables = blocks.get("StringFileInfo", (None, None, None, [], None))[3]
    expect([t[0] for t in tables] == ["040904B0"],
           f"string tables are {[t[0] for t in tables]}, want ['040904B0']")
    if tables:
        strings = [(c[0], text_of(c[2])) for c in tables[0][3]]
        expect(strings == VERSION_STRINGS,
               "string table differs:\n    got  " + repr(strings) + "\n    want " + repr(VERSION_STRINGS))
        for k, kind, _, _, _ in tables[0][3]:
            expect(kind == 1, f"string {k!r} is not stored as text")
    variables = blocks.get("VarFileInfo", (None, None, None, [], None))[3]
    translation = [v[2] for v in variables if v[0] == "Translation"]
    expect(translation == [struct.pack("<HH", 0x0409, 0x04B0)],
           f"Translation is {translation}, want 0x0409, 0x04B0")
    report(start, f"  version resource: 1.0.0.0, string table 040904B0 with {len(VERSION_STRINGS)} keys in order")


ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WIN10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def check_manifest(body):
    start = len(FAILURES)
    root = ET.fromstring(body)
    expect(root.tag == ASM1 + "assembly", f"manifest root is {root.tag}")
    identity = root.find(ASM1 + "assemblyIdentity")
    expect(identity is not None and identity.get("name") == "Tallywick.exe"
           and identity.get("version") == "1.0.0.0", "assemblyIdentity is not Tallywick.exe 1.0.0.0")
    levels = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
    expect(levels == ["asInvoker"], f"requestedExecutionLevel is {levels}, want asInvoker")
    deps = [(e.get("name"), e.get("version"))
            for e in root.findall(f"{ASM1}dependency/{ASM1}dependentAssembly/{ASM1}assemblyIdentity")]
    expect(("Microsoft.Windows.Common-Controls", "6.0.0.0") in deps, f"common controls 6.0.0.0 missing: {deps}")

    def setting(tag):
        return [(e.text or "").strip() for e in root.iter(tag)]
    expect(setting(WS2016 + "dpiAwareness") == ["PerMonitorV2, PerMonitor"],
           f"dpiAwareness is {setting(WS2016 + 'dpiAwareness')}")
    expect(setting(WS2005 + "dpiAware") == ["true/pm"], f"dpiAware is {setting(WS2005 + 'dpiAware')}")
    expect(setting(WS2016 + "longPathAware") == ["true"], f"longPathAware is {setting(WS2016 + 'longPathAware')}")
    supported = [e.get("Id") for e in root.iter(COMPAT + "supportedOS")]
    expect(WIN10 in supported, f"Windows 10 missing from supportedOS {supported}")
    report(start, "  manifest: Tallywick.exe 1.0.0.0, asInvoker, common controls 6, PerMonitorV2, long paths, Windows 10")


def check_icons(resources):
    start = len(FAILURES)
    groups = {name: body for (kind, name), body in resources.items() if kind == RT_GROUP_ICON}
    expect(list(groups) == ["IDI_ICON1"], f"icon groups are {list(groups)}, want ['IDI_ICON1']")
    if not groups:
        return
    body = next(iter(groups.values()))
    _, kind, count = struct.unpack_from("<HHH", body, 0)
    images = []
    for i in range(count):
        w, h, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", body, 6 + 14 * i)
        size = w or 256
        expect(w == h, f"icon image {image_id} is not square")
        expect((RT_ICON, image_id) in resources, f"icon image {image_id} missing")
        images.append((size, bits))
    expect(kind == 1 and sorted(images) == ICON_IMAGES,
           f"icon group holds {sorted(images)}, want {ICON_IMAGES}")
    report(start, "  icon group IDI_ICON1: " + ", ".join(f"{s}px/{b}bpp" for s, b in images))


def check_res(path):
    resources = read_res(open(path, "rb").read())
    versions = [b for (k, _), b in resources.items() if k == RT_VERSION]
    manifests = [b for (k, n), b in resources.items() if k == RT_MANIFEST and n == 1]
    if expect(len(versions) == 1, f"{len(versions)} version resources, want 1"):
        check_version(versions[0])
    if expect(len(manifests) == 1, "no manifest resource (type 24, id 1)"):
        check_manifest(manifests[0])
    check_icons(resources)


# --- macOS -------------------------------------------------------------------

def check_plist(path):
    with open(path, "rb") as f:
        plist = plistlib.load(f)
    wanted = {
        "CFBundleName": "Tallywick",
        "CFBundleExecutable": "Tallywick",
        "CFBundleIdentifier": "com.brennocksoftware.tallywick",
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": "1.0.0",
        "CFBundleVersion": "1.0.0.0",
        "CFBundleIconFile": "Tallywick.icns",
        "NSHighResolutionCapable": True,
        "NSRequiresAquaSystemAppearance": False,
    }
    for key, value in wanted.items():
        expect(plist.get(key) == value, f"Info.plist {key} is {plist.get(key)!r}, want {value!r}")
    leftovers = [k for k, v in plist.items() if isinstance(v, str) and "@" in v]
    expect(not leftovers, f"Info.plist has unreplaced placeholders in {leftovers}")
    # The reports are saved as plain text: the bundle imports public.text
    # (harmless where macOS knows it already) and exports no type of its own.
    expect("UTExportedTypeDeclarations" not in plist, "Info.plist exports a type of its own")
    imported = plist.get("UTImportedTypeDeclarations", [])
    expect(len(imported) == 1, f"Info.plist imports {len(imported)} types, not public.text alone")
    if imported:
        t = imported[0]
        # The type's tags: its file extensions and its old type code.
        tags = next((v for k, v in t.items() if k.startswith("UTTypeTag")), {})
        expect(t.get("UTTypeIdentifier") == "public.text", f"the imported type is {t.get('UTTypeIdentifier')}")
        expect(t.get("UTTypeConformsTo") == ["public.data", "public.content"],
               f"public.text conforms to {t.get('UTTypeConformsTo')}")
        expect(tags.get("public.filename-extension") == ["txt", "text"],
               f"public.text's extensions are {tags.get('public.filename-extension')}")
        expect(tags.get("com.apple.ostype") == ["TEXT"], f"public.text's type code is {tags.get('com.apple.ostype')}")
    report(0, "  Info.plist: identifiers, versions, high resolution, dark appearance, public.text imported")


ICNS_SIZES = {b"icp4": 16, b"icp5": 32, b"icp6": 64, b"ic07": 128, b"ic08": 256, b"ic09": 512,
              b"ic10": 1024, b"ic11": 32, b"ic12": 64, b"ic13": 256, b"ic14": 512}


def check_icns(path):
    data = open(path, "rb").read()
    expect(data[:4] == b"icns" and struct.unpack(">I", data[4:8])[0] == len(data), "not an icns file")
    pos, found = 8, {}
    while pos + 8 <= len(data):
        kind, length = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        png = data[pos + 8:pos + length]
        if expect(png[:8] == b"\x89PNG\r\n\x1a\n", f"icns entry {kind!r} is not a PNG"):
            found[kind] = struct.unpack(">II", png[16:24])
        pos += length
    for kind, size in ICNS_SIZES.items():
        expect(found.get(kind) == (size, size), f"icns entry {kind.decode()} is {found.get(kind)}, want {size}px")
    report(0, f"  icns: {len(found)} images, 16 to 1024 px")


def check_pngs(folder):
    """Every tallywick-<N>.png in the folder is N x N pixels."""
    import pathlib
    files = sorted(pathlib.Path(folder).glob("tallywick-*.png"))
    expect(files, f"no tallywick-*.png in {folder}")
    for f in files:
        size = int(f.stem.split("-")[1])
        data = f.read_bytes()
        dims = struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else None
        expect(dims == (size, size), f"{f.name} is {dims}, want {size}x{size}")
    report(0, f"  icon PNGs: {', '.join(f.stem.split('-')[1] for f in files)} px")


def main():
    checks = {"res": check_res, "plist": check_plist, "icns": check_icns, "pngs": check_pngs}
    if len(sys.argv) != 3 or sys.argv[1] not in checks:
        sys.exit(__doc__)
    checks[sys.argv[1]](sys.argv[2])
    if FAILURES:
        for failure in FAILURES:
            print(f"FAIL: {sys.argv[2]}: {failure}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
