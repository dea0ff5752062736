// Files as the user handles them: the save question, saving through the real save dialog with
// each filter and typed names, reopening what was written through the real open dialog, and
// a real drag of files from another program onto the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2eCanvas.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

using e2e::ChooseFilter;
using e2e::Dialog;
using e2e::EnterName;
using e2e::Win;
namespace pal = e2e::pal;

// The picture as libjpeg itself writes it at quality 100 (its defaults otherwise, or its
// progressive script), and its decoding with libjpeg's defaults: what a JPEG save and a
// reopen must give.
std::vector<unsigned char> EncodeJpeg100(const plm::Surface& s, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(s.Width());
    c.image_height = static_cast<JDIMENSION>(s.Height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(s.Width()) * 3);
    while (c.next_scanline < c.image_height) {
        const uint32_t* src = s.Row(static_cast<int>(c.next_scanline));
        for (int x = 0; x < s.Width(); ++x) {
            row[3 * x] = static_cast<unsigned char>(src[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(src[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(src[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

plm::Surface DecodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    plm::Surface s(static_cast<int>(d.output_width), static_cast<int>(d.output_height));
    std::vector<unsigned char> row(static_cast<size_t>(d.output_width) * 3);
    while (d.output_scanline < d.output_height) {
        const int y = static_cast<int>(d.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        for (int x = 0; x < s.Width(); ++x) {
            s.SetPixel(x, y, (uint32_t{row[3 * x]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return s;
}

plm::Surface Reference100(const plm::Surface& s) {
    const std::vector<unsigned char> bytes = EncodeJpeg100(s);
    return DecodeJpeg(std::string(bytes.begin(), bytes.end()));
}

// Drags the files from another program (a real XDND drag, as from a file manager) and drops
// them at (toX, toY) on the screen; the dragging program, to be ended by EndDrag.
pid_t DragOnto(e2e::XServer& x, const e2e::ProgramFolder& folder,
               const std::vector<std::string>& files, int toX, int toY) {
    std::vector<std::string> argv{e2e::DragSourcePath(), "1100", "60"};
    argv.insert(argv.end(), files.begin(), files.end());
    folder.Remove("dragsource.log");
    const pid_t source = e2e::Spawn(argv, {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb"}, {},
                                    folder.Path("dragsource.log"));
    const Win from = x.WaitWindow("e2e drag source");
    x.Move(from.x + 40, from.y + 40);
    x.Down();
    // The drag follows the pointer in steps, as a hand moves it.
    for (int i = 1; i <= 20; ++i) {
        x.Move(from.x + 40 + (toX - from.x - 40) * i / 20, from.y + 40 + (toY - from.y - 40) * i / 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    x.Up();
    return source;
}

void EndDrag(e2e::XServer& x, pid_t source) {
    kill(source, SIGKILL);
    waitpid(source, nullptr, 0);
    x.WaitGone("e2e drag source");
}

struct SaveCase {
    // The key that picks the filter in the list: "j" the label that starts with JPEG, "Home"
    // the first, the bitmap filter.
    const char* filter;
    const char* typed;
    const char* written;
    bool jpeg;
};

// A progressive JPEG given at start-up, several pieces of the file long (it is read 256 KiB at
// a time) and decoded from every coefficient: the window shows exactly libjpeg's own decode.
TEST(Files, ProgressiveJpegShowsAsLibjpegDecodesIt) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 1000, 600);
    const std::vector<unsigned char> jpeg = EncodeJpeg100(e2e::TestPicture(900, 600, 11), true);
    const std::string bytes(jpeg.begin(), jpeg.end());
    ASSERT_GT(bytes.size(), 2u * 256 * 1024);  // three pieces at least
    folder.WriteFile("p.jpg", bytes);
    e2e::Session s(x, folder, {folder.Path("p.jpg")}, "ぽるめら - " + folder.Path("p.jpg"));
    const Win main = s.Main();
    EXPECT_EQ(main.w, 900);
    EXPECT_EQ(main.h, 600);
    x.WaitShows(main.x, main.y, DecodeJpeg(bytes), "progressive picture shown");
    EXPECT_EQ(s.Exit(), 0);
}

// What the steps of the save, reopen and drop journey share.
struct FilesTrip {
    e2e::XServer& x;
    e2e::ProgramFolder& folder;
    e2e::Session& s;
    e2e::Canvas& c;
    const std::string title;
    const plm::Surface other;      // the picture dropped at the end
    plm::Surface jpegReference{};  // the edited picture as its JPEG decodes, once saved
};

// A stroke of a single-frame tool, so what is saved is the edited picture.
void StrokeWithASingleFrameTool(FilesTrip& j) { j.c.StrokeOfASingleFrameTool(160, 120); }

// Open with unsaved changes asks first; Cancel abandons the open.
void OpenWithUnsavedChangesAsksFirst(FilesTrip& j) {
    e2e::XServer& x = j.x;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    x.Click(p.x + pal::kOpenX, p.y + pal::kOpenY);
    ASSERT_TRUE(x.WaitFocus(x.WaitWindow("確認")));
    x.Key("Escape");
    x.WaitGone("確認");
    EXPECT_FALSE(x.Find("画像ファイルを開く").has_value()) << x.Screenshot("no open dialog");
    c.Shows(c.model, "stroke kept after Cancel");
}

// Save with each filter and typed names: the filter adds only a missing extension, and
// the extension decides the format.
void SaveWithEachFilterAndName(FilesTrip& j) {
    e2e::XServer& x = j.x;
    e2e::ProgramFolder& folder = j.folder;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    const std::string& title = j.title;
    const SaveCase cases[] = {
        {"j", "photo", "photo.jpg", true},
        {"Home", "photo.jpg", "photo.jpg.bmp", false},
        {"j", "photo.PNG", "photo.PNG.jpg", true},
        {"j", "photo.bmp", "photo.bmp.jpg", true},
        {"j", "photo.JPEG", "photo.JPEG", true},
        {"Home", "picture", "picture.bmp", false},
        {"Home", "shout.BMP", "shout.BMP", false},
    };
    j.jpegReference = Reference100(c.model);
    const plm::Surface& jpegReference = j.jpegReference;
    for (const SaveCase& sc : cases) {
        SCOPED_TRACE(sc.typed);
        x.Click(p.x + pal::kSaveX, p.y + pal::kSaveY);
        const Dialog d{x.WaitWindow("画像ファイルを保存する")};
        ChooseFilter(x, d, sc.filter);
        EnterName(x, d, folder.Path("out/") + sc.typed);
        x.WaitGone("画像ファイルを保存する");
        const std::string written = folder.Path("out/") + sc.written;
        x.WaitWindow(title + written);
        ASSERT_TRUE(folder.Exists(std::string("out/") + sc.written));
        const std::string bytes = folder.ReadFile(std::string("out/") + sc.written);
        if (sc.jpeg) {
            ASSERT_EQ(bytes.substr(0, 2), "\xFF\xD8") << "not a JPEG";
            EXPECT_TRUE(e2e::SamePixels(jpegReference, DecodeJpeg(bytes)));
        } else {
            ASSERT_EQ(bytes.substr(0, 2), "BM") << "not a bitmap";
            EXPECT_TRUE(e2e::SamePixels(c.model, plm::ReadBitmapFile(written)));
        }
    }
}

// Reopen through the open dialog: the bitmap exactly, the JPEG as libjpeg decodes it.
void ReopenThroughTheOpenDialog(FilesTrip& j) {
    e2e::XServer& x = j.x;
    e2e::ProgramFolder& folder = j.folder;
    e2e::Session& s = j.s;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    const std::string& title = j.title;
    const struct {
        const char* file;
        const plm::Surface& shows;
    } reopen[] = {{"photo.JPEG", j.jpegReference}, {"picture.bmp", c.model}};
    for (const auto& r : reopen) {
        SCOPED_TRACE(r.file);
        x.Click(p.x + pal::kOpenX, p.y + pal::kOpenY);
        const Dialog d{x.WaitWindow("画像ファイルを開く")};
        EnterName(x, d, folder.Path("out/") + r.file);
        x.WaitGone("画像ファイルを開く");
        x.WaitWindow(title + folder.Path("out/") + r.file);
        x.WaitShows(s.main.x, s.main.y, r.shows, std::string("reopened ") + r.file);
    }
}

// Three files dragged from another program and dropped on the picture: the first opens,
// and the window takes its size.
void DropThreeFilesFromAnotherProgram(FilesTrip& j) {
    e2e::XServer& x = j.x;
    e2e::ProgramFolder& folder = j.folder;
    e2e::Session& s = j.s;
    const std::string& title = j.title;
    const pid_t source = DragOnto(x, folder,
                                  {folder.Path("other.bmp"), folder.Path("pic.bmp"),
                                   folder.Path("out/photo.jpg")},
                                  100, 100);
    x.WaitWindow(title + folder.Path("other.bmp"));
    x.WaitShows(s.main.x, s.main.y, j.other, "dropped picture");
    EXPECT_TRUE(x.WaitUntil([&] {
        const Win m = s.Main();
        return m.w == 300 && m.h == 200;
    })) << "the window did not take the dropped picture's size";
    EXPECT_TRUE(x.WaitUntil([&] { return folder.ReadFile("dragsource.log").find("dropped") != std::string::npos; }))
        << "the drop was not accepted: " << folder.ReadFile("dragsource.log");
    EndDrag(x, source);
}

TEST(Files, SaveReopenAndDrop) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 560);
    const plm::Surface picture = e2e::TestPicture(320, 240, 5);
    const plm::Surface other = e2e::TestPicture(300, 200, 6);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    folder.WriteFile("other.bmp", e2e::EncodeBmp24(other));
    folder.WriteFile("out/.keep", "");
    const std::string title = "ぽるめら - ";
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, title + folder.Path("pic.bmp"));
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, picture);
    FilesTrip j{x, folder, s, c, title, other};
    ASSERT_NO_FATAL_FAILURE(StrokeWithASingleFrameTool(j));
    ASSERT_NO_FATAL_FAILURE(OpenWithUnsavedChangesAsksFirst(j));
    ASSERT_NO_FATAL_FAILURE(SaveWithEachFilterAndName(j));
    ASSERT_NO_FATAL_FAILURE(ReopenThroughTheOpenDialog(j));
    ASSERT_NO_FATAL_FAILURE(DropThreeFilesFromAnotherProgram(j));
    EXPECT_EQ(s.Exit(), 0);
}

// Dropped files that open nothing say why, and the caption keeps naming the picture on
// screen; a picture named in Shift-JIS bytes (copied from a Windows archive) opens from the
// open dialog and dropped, its name readable in the caption.
// Read in each language.
class FilesTexts : public e2e::InLanguage {};

TEST_P(FilesTexts, DroppedFilesThatFailSayWhyAndForeignNamesRead) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 560);
    const plm::Surface picture = e2e::TestPicture(320, 240, 7);
    const plm::Surface foreign = e2e::TestPicture(200, 150, 8);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    folder.WriteFile("junk.jpg", "\xFF\xD8\xFF\xE0 not a picture");
    folder.WriteFile("\x95\x5C\x8E\x86.bmp", e2e::EncodeBmp24(foreign));  // 表紙.bmp
    const std::string title = "ぽるめら - " + folder.Path("pic.bmp");
    // The references first: their windows take the focus while they stand.
    const struct {
        const char* file;
        plm::Surface says;
    } failures[] = {
        {"gone.bmp", e2e::MessageReference(x, e2e::Fill(t.notFound, folder.Path("gone.bmp")))},
        {"junk.jpg", e2e::MessageReference(x, t.unreadable)},
    };
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, title);

    for (const auto& f : failures) {
        SCOPED_TRACE(f.file);
        const pid_t source = DragOnto(x, folder, {folder.Path(f.file)}, 100, 100);
        const Win box = x.WaitWindow(t.warning);
        const plm::Surface& says = f.says;
        EXPECT_EQ(box.w, says.Width());
        EXPECT_EQ(box.h, says.Height());
        x.WaitShows(box.x, box.y, says, "message");
        x.WaitFocus(box);
        x.Key("Return");
        EXPECT_TRUE(x.WaitGone(t.warning));
        EndDrag(x, source);
        EXPECT_TRUE(x.Find(title).has_value()) << x.Screenshot("caption after a failed drop");
        x.WaitShows(s.main.x, s.main.y, picture, std::string("picture kept after ") + f.file);
    }

    // Dropped.
    const pid_t source = DragOnto(x, folder, {folder.Path("\x95\x5C\x8E\x86.bmp")}, 100, 100);
    x.WaitWindow("ぽるめら - " + folder.Path("表紙.bmp"));
    x.WaitShows(s.main.x, s.main.y, foreign, "picture of the Shift-JIS name, dropped");
    EndDrag(x, source);

    // Qt's open dialog lists no name it cannot decode, but it starts at the picture by the
    // name the caption shows, and confirming that name opens the picture again (over a stroke,
    // so that the open shows).
    const Win p = s.palette;
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    x.Click(s.main.x + 100, s.main.y + 75);
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);  // no preview over what is compared
    EXPECT_TRUE(x.WaitUntil([&] { return !(x.Grab(s.main.x, s.main.y, 200, 150) == foreign); }))
        << "no stroke on the screen; " << x.Screenshot("stroke");
    x.Click(p.x + pal::kOpenX, p.y + pal::kOpenY);
    const Win question = x.WaitWindow(t.confirm);
    x.WaitFocus(question);
    x.Key("n");
    const Dialog d{x.WaitWindow(t.openTitle)};
    x.WaitFocus(d.w);
    x.WaitStill(d.w);
    x.Key("Return");
    x.WaitGone(t.openTitle);
    x.WaitShows(s.main.x, s.main.y, foreign, "picture of the Shift-JIS name, from the dialog");
    EXPECT_FALSE(x.Find(t.warning).has_value()) << x.Screenshot("message after the dialog");
    EXPECT_TRUE(x.Find("ぽるめら - " + folder.Path("表紙.bmp")).has_value());
    EXPECT_EQ(s.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, FilesTexts, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

}  // namespace
