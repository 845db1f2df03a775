/*
 * Opens the screen library file, checks its directory, and turns run-coded images into cells for
 * the screen. OpenScreenLibrary loads the resident part of the file and fills items_, from which
 * the later lookups take offsets and kinds. An image inside the resident part is decoded from
 * memory; one beyond it is read from the open file into the scratch area behind the resident
 * bytes. use_color_ selects which half of a data record supplies palettes and interface colours,
 * so it has to be settled before those are loaded.
 */
#include "screen/screen_library.h"

#include <algorithm>
#include <utility>

#include "platform/program_exit.h"
#include "text/cp437.h"

#ifndef QLZ_DATA_DIR_FROM_BIN
#define QLZ_DATA_DIR_FROM_BIN "../share/qlzindex/"
#endif

namespace qlz {
namespace {

// Words are stored low byte first: the bytes 0x34 0x12 give 0x1234.
std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// The data is width and height, then runs of palette indices for all cells, then the characters
// for all cells. On failure used is 0 and out may be partly overwritten.
bool DecodeImageRuns(const std::uint8_t* data, std::size_t size, ImageRuns& out,
                     std::size_t& used) {
  used = 0;
  if (size < 2) return false;
  const int width = data[0];
  const int height = data[1];
  // Both limits must hold before any filling, since they keep the cell count within the fixed
  // arrays of ImageRuns.
  if (width < 1 || width > kScreenCols || height < 1 || height > kScreenRows) return false;
  out.width = static_cast<std::uint8_t>(width);
  out.height = static_cast<std::uint8_t>(height);
  const int cells = width * height;
  std::size_t pos = 2;

  int filled = 0;
  while (filled < cells) {
    // pos never passes size, so this unsigned subtraction cannot wrap.
    if (size - pos < 2) return false;
    const std::uint16_t word = Word(data + pos);
    pos += 2;
    // The count lies in two pieces around the index: 0x1750 means 1 * 256 + 80 = 336 cells of
    // index 7.
    const int count = ((word >> 12) & 0xF) * 256 + (word & 0xFF);
    const auto index = static_cast<std::uint8_t>((word >> 8) & 0xF);
    if (count == 0 || count > cells - filled) return false;
    std::fill_n(out.index + filled, count, index);
    filled += count;
  }

  filled = 0;
  while (filled < cells) {
    if (pos >= size) return false;
    const std::uint8_t c = data[pos++];
    // A nonzero byte is one character. A zero announces a count and a character: 0, 5, 196 fills
    // five cells with 196. Character 0 itself can therefore be stored only as a run.
    if (c != 0) {
      out.ch[filled++] = c;
      continue;
    }
    if (size - pos < 2) return false;
    const int count = data[pos];
    const std::uint8_t repeated = data[pos + 1];
    pos += 2;
    if (count == 0 || count > cells - filled) return false;
    std::fill_n(out.ch + filled, count, repeated);
    filled += count;
  }
  used = pos;
  return true;
}

ScreenLibrary::ScreenLibrary(FileSystem& files, TextScreen& screen)
    : files_(files), screen_(screen) {}

ScreenLibrary::~ScreenLibrary() = default;

// With items_ empty, lookups answer with an empty block or a record of sevens. The data folder,
// the colour choice and the failure handler are kept.
void ScreenLibrary::Reset() {
  if (file_) file_->Close();
  file_.reset();
  resident_.clear();
  resident_size_ = 0;
  scratch_size_ = 0;
  items_.clear();
  library_name_.clear();
  library_drive_.clear();
  library_path_.clear();
}

int ScreenLibrary::OpenScreenLibrary(std::string_view file_name,
                                     std::function<void()> on_read_failure) {
  Reset();
  // A bare name is looked for in the current directory, beside the program, and in the
  // installed data folder; a name with a directory part only where it says.
  std::vector<std::string> places;
  const bool bare = file_name.find('/') == std::string_view::npos;
  places.emplace_back(bare ? files_.CurrentDirectory() + std::string(file_name)
                           : std::string(file_name));
  if (bare) {
    const std::string program_dir = files_.ProgramDirectory();
    if (!program_dir.empty()) places.push_back(program_dir + std::string(file_name));
    std::string dir;
    if (data_dir_) {
      dir = *data_dir_;
    } else if (!program_dir.empty()) {
      dir = program_dir + QLZ_DATA_DIR_FROM_BIN;
    }
    if (!dir.empty()) {
      // The current and program directories are joined to the name without this step, so they have
      // to come with their final slash.
      if (dir.back() != '/') dir.push_back('/');
      places.push_back(dir + std::string(file_name));
    }
  }
  std::unique_ptr<File> file;
  std::string opened;
  // The first place that opens decides. If that file turns out to be damaged the result is 2, and
  // the places after it are not tried.
  for (const std::string& place : places) {
    IoResult result = io::Ok;
    file = files_.Open(place, OpenMode::Read, result);
    if (file) {
      opened = place;
      break;
    }
  }
  if (!file) return 1;

  const std::size_t slash = opened.rfind('/');
  const std::string base = slash == std::string::npos ? opened : opened.substr(slash + 1);
  library_name_ = CutHostText(base, 8);
  library_drive_ = files_.MountPointOf(opened);
  library_path_ = opened;
  file_ = std::move(file);

  // The members describe the new file from here on, so every later failure goes through Reset and
  // leaves no half-opened library.
  auto fail = [this] {
    Reset();
    return 2;
  };
  std::uint8_t header[4] = {};
  if (file_->Seek(0) != io::Ok || file_->Read(header, sizeof header) != io::Ok) return fail();
  resident_size_ = Word(header);
  scratch_size_ = Word(header + 2);
  std::uint64_t file_size = 0;
  if (file_->Size(file_size) != io::Ok) return fail();
  if (resident_size_ < tsl::kHeaderSize || resident_size_ > file_size) return fail();
  // The resident part is counted from the first byte of the file, header included, so item offsets
  // index this buffer directly. The scratch area follows in the same allocation.
  resident_.assign(static_cast<std::size_t>(resident_size_) + scratch_size_, 0);
  if (file_->Seek(0) != io::Ok || file_->Read(resident_.data(), resident_size_) != io::Ok) {
    return fail();
  }
  if (!ValidateResident(file_size)) return fail();
  on_read_failure_ = std::move(on_read_failure);
  return 0;
}

// Works in passes: read the directory, give each item a kind by its number, turn items used as
// palettes into records, then check each item by its kind. The resident bytes must be loaded
// before.
bool ScreenLibrary::ValidateResident(std::uint64_t file_size) {
  // The file does not say how many entries its directory has: it runs up to the first
  // byte of the lowest item, and never past the resident part.
  items_.assign(1, Item{});
  int bound = resident_size_;
  for (int n = 1; n <= tsl::kMaxItem; ++n) {
    const int pos = tsl::EntryOffset(n);
    const int end = pos + tsl::kEntrySize;
    // A lowest item at offset 205 ends the directory after (205 - 5) / 4 = 50 entries, as entry 51
    // would end at 209.
    if (end > bound) {
      // Stopped by the end of the resident part rather than by the first item: the
      // directory runs on past what was loaded.
      if (bound == resident_size_) return false;
      break;
    }
    Item item;
    item.offset = Word(resident_.data() + pos);
    item.byte4 = resident_[static_cast<std::size_t>(pos + 3)];
    if (item.offset != 0) {
      if (item.offset < end || item.offset >= file_size) return false;
      bound = std::min<int>(bound, item.offset);
      item.kind = ItemKind::Other;
    }
    // Absent items are stored too, which keeps index n equal to item number n.
    items_.push_back(item);
  }
  const int count = static_cast<int>(items_.size()) - 1;

  for (int n = 1; n <= count; ++n) {
    if (items_[static_cast<std::size_t>(n)].kind == ItemKind::Absent) continue;
    items_[static_cast<std::size_t>(n)].kind =
        n < tsl::kFirstImage ? ItemKind::Record
                             : (n <= tsl::kLastImage ? ItemKind::Image : ItemKind::Other);
  }
  // Needs all kinds set first, because a palette may have a higher number than its image. Marking
  // it as a record puts its length through the check below.
  for (int n = tsl::kFirstImage; n <= std::min(count, tsl::kLastImage); ++n) {
    const Item& image = items_[static_cast<std::size_t>(n)];
    if (image.kind != ItemKind::Image) continue;
    const int p = image.byte4;
    if (p < 1 || p > count) return false;
    Item& palette = items_[static_cast<std::size_t>(p)];
    if (palette.kind == ItemKind::Absent || palette.kind == ItemKind::Image) return false;
    palette.kind = ItemKind::Record;
  }

  for (const Item& item : items_) {
    if (item.kind == ItemKind::Record) {
      const int length = item.byte4;
      if (length < 1 || length > tsl::kMaxRecordLength) return false;
      // A record holds two variants of the same length, and both must be resident because
      // ReadDataRecord reads from memory alone.
      if (item.offset + 2 * length > resident_size_) return false;
    } else if (item.kind == ItemKind::Image) {
      // Resident images are decoded once here as a test. For those beyond, only the room is
      // checked now; their runs are checked when LoadImage reads them.
      if (item.offset < resident_size_) {
        ImageRuns runs;
        std::size_t used = 0;
        if (!DecodeImageRuns(resident_.data() + item.offset,
                             static_cast<std::size_t>(resident_size_ - item.offset), runs, used)) {
          return false;
        }
      } else if (item.offset + static_cast<std::uint64_t>(tsl::kMinImageSize) > file_size ||
                 scratch_size_ < tsl::kMinImageSize) {
        return false;
      }
    }
  }
  return true;
}

std::array<std::uint8_t, 16> ScreenLibrary::ReadDataRecord(int n) const {
  std::array<std::uint8_t, 16> out;
  out.fill(7);
  if (n < 1 || n >= static_cast<int>(items_.size())) return out;
  const Item& item = items_[static_cast<std::size_t>(n)];
  if (item.kind != ItemKind::Record) return out;
  const std::size_t length = item.byte4;
  // The colour variant comes first: a record at offset 100 with length 14 has its colours at 100
  // and the other set at 114.
  const std::size_t from = item.offset + (use_color_ ? 0 : length);
  std::copy_n(resident_.begin() + static_cast<std::ptrdiff_t>(from), length, out.begin());
  return out;
}

// Copies the variant current at the time of the call, so a later change of use_color_ needs
// another call.
void ScreenLibrary::LoadColorScheme(ColorScheme& scheme) const {
  const auto colors = ReadDataRecord(1);
  std::copy_n(colors.begin(), 14, scheme.Colors);
  std::copy_n(ReadDataRecord(2).begin(), 4, scheme.ListColors);
  std::copy_n(ReadDataRecord(3).begin(), 4, scheme.MenuColors);
  std::copy_n(ReadDataRecord(4).begin(), 4, scheme.HelpColors);
  std::copy_n(ReadDataRecord(5).begin(), 7, scheme.ChooserColors);
}

CellBlock ScreenLibrary::LoadImage(int n) {
  CellBlock block;
  if (n < 1 || n >= static_cast<int>(items_.size())) return block;
  const Item& item = items_[static_cast<std::size_t>(n)];
  if (item.kind != ItemKind::Image) return block;
  // Palette indices past the record's length read as 7, like the record's unused bytes.
  const auto palette = ReadDataRecord(item.byte4);

  ImageRuns runs;
  std::size_t used = 0;
  if (item.offset < resident_size_) {
    // Checked when the library was opened; this cannot fail.
    if (!DecodeImageRuns(resident_.data() + item.offset,
                         static_cast<std::size_t>(resident_size_ - item.offset), runs, used)) {
      return block;
    }
  } else {
    std::uint8_t* scratch = resident_.data() + resident_size_;
    for (;;) {
      std::size_t total = 0;
      bool read_ok = file_ && file_->Seek(item.offset) == io::Ok;
      // The directory does not give an image's coded length, so this reads until the scratch area
      // is full or the file ends. The decoder stops by itself once all cells are filled and
      // ignores what follows.
      while (read_ok && total < scratch_size_) {
        std::size_t got = 0;
        if (file_->ReadSome(scratch + total, scratch_size_ - total, got) != io::Ok) {
          read_ok = false;
        } else if (got == 0) {
          break;
        } else {
          total += got;
        }
      }
      // A removed disk and a damaged image get the same prompt and the same retry.
      if (read_ok && total > 0 && DecodeImageRuns(scratch, total, runs, used)) break;
      // Without a handler the caller gets an empty block. With one the loop repeats until a read
      // succeeds, so giving up has to happen inside the handler, as PromptMissingLibrary does by
      // ending the program.
      if (!on_read_failure_) return block;
      on_read_failure_();
    }
  }

  block.width = runs.width;
  block.height = runs.height;
  const int cells = runs.width * runs.height;
  for (int i = 0; i < cells; ++i) {
    block.cells[i].ch = runs.ch[i];
    // The decoder masks each index to four bits, so it always falls within the 16 palette bytes.
    block.cells[i].attr = palette[runs.index[i]];
  }
  return block;
}

void ScreenLibrary::ShowScreen(int row, int col, int n) {
  const CellBlock block = LoadImage(n);
  // A picture 11 rows high starts at (24 - 11) / 2 + 1 = 7, and one 40 columns wide at (81 - 40) /
  // 2 + 1 = 21. Larger ones than the limits start at 1.
  if (row == 0) row = block.height <= 23 ? (24 - block.height) / 2 + 1 : 1;
  if (col == 0) col = block.width <= 78 ? (81 - block.width) / 2 + 1 : 1;
  screen_.PutImage(row, col, block);
}

void ScreenLibrary::ParseDisplayOptions(const std::vector<std::string>& args) {
  use_color_ = screen_.adapter_kind() != AdapterKind::Mono;
  for (const std::string& arg : args) {
    if (arg.size() != 1) continue;
    // Options act in the order given and the last one wins: E after C turns the snow check off
    // again, C after E turns it on. M leaves that check alone.
    switch (arg[0]) {
      case 'C':
      case 'c':
        use_color_ = true;
        screen_.set_snow_check(true);
        break;
      case 'M':
      case 'm':
        use_color_ = false;
        break;
      case 'E':
      case 'e':
      case 'F':
      case 'f':
        screen_.set_snow_check(false);
        break;
      default:
        break;
    }
  }
}

void ShowMarkedText(TextScreen& screen, int row, int col, std::uint8_t attr1, std::uint8_t attr2,
                    std::string_view text) {
  CellBlock block;
  block.height = 1;
  std::uint8_t attr = attr1;
  int width = 0;
  for (const char c : text) {
    if (c == AttrSwitch) {
      attr = attr == attr1 ? attr2 : attr1;
      continue;
    }
    // width counts shown cells without the switches, and text beyond one screen row is dropped.
    if (width == kScreenCols) break;
    block.cells[width++] = Cell{static_cast<std::uint8_t>(c), attr};
  }
  if (width == 0) return;
  block.width = static_cast<std::uint8_t>(width);
  screen.PutImage(row, col, block);
}

std::string MissingLibraryText(std::string_view library_name, std::string_view drive) {
  const std::string head = "Disk with \"" + std::string(library_name) + "\" is missing from drive ";
  const std::string tail = ": or that file is corrupt.";
  // The frame takes columns 1 and 80.
  const std::size_t room = kScreenCols - 2;
  // Converted before the cut, so that its size counts screen columns rather than UTF-8 bytes. With
  // a library name of 8 characters the fixed text takes 69 columns, which leaves 9 of 78 for the
  // drive.
  std::string where = Utf8ToCp437(drive);
  const std::size_t fixed = head.size() + tail.size();
  where.resize(fixed >= room ? 0 : std::min(where.size(), room - fixed));
  return head + where + tail;
}

void PromptMissingLibrary(ScreenLibrary& library) {
  TextScreen& screen = library.screen();
  // The prompt can come up in the middle of other drawing, so the covered rows and the cursor are
  // saved and put back before the read is retried.
  const CellBlock saved = screen.SaveRect(11, 1, 4, 80);
  const std::uint16_t cursor = screen.GetCursor();
  screen.DrawFrame(11, 1, 4, 80, 0x0F, 0x70, SingleFrame);
  screen.WriteCentered(12, 1, 80, KeepAttr,
                       MissingLibraryText(library.LibraryName(), library.LibraryDrive()));
  screen.WriteCentered(13, 1, 80, KeepAttr,
                       "Press Enter to retry file or press ESC to abort program and exit to DOS.");
  screen.SetCursor(13, 78);
  // Keys other than Enter and Esc just sound the beep again.
  for (;;) {
    screen.Beep();
    const KeyCode key = screen.ReadKey();
    if (key == keys::Esc) {
      screen.FillRect(1, 1, 25, 80, 7, ' ');
      screen.SetCursor(1, 1);
      screen.Flush();
      // Also commits and closes an open catalog, so its stored count stays right.
      EndProgram(0);
    }
    if (key == keys::Enter) break;
  }
  screen.PutImage(11, 1, saved);
  // The saved word has the row in its high byte and the column in its low byte: 0x0D4E is row 13,
  // column 78.
  screen.SetCursor(cursor >> 8, cursor & 0xFF);
}

}  // namespace qlz
