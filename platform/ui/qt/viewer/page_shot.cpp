#include "platform/ui/qt/viewer/page_shot.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <malloc.h>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

#include "platform/sys/cpus.h"
#include "platform/ui/qt/viewer/page_tiles.h"

namespace {

// A PNG chunk: length, kind, data, and the CRC of kind and data.
bool Chunk(QSaveFile& file, const char kind[4], const unsigned char* data, size_t length) {
  unsigned char head[8];
  qToBigEndian<quint32>(static_cast<quint32>(length), head);
  std::copy(kind, kind + 4, head + 4);
  uLong crc = crc32(0, head + 4, 4);
  if (length > 0) crc = crc32_z(crc, data, length);
  unsigned char tail[4];
  qToBigEndian<quint32>(static_cast<quint32>(crc), tail);
  return file.write(reinterpret_cast<const char*>(head), 8) == 8 &&
         (length == 0 ||
          file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) ==
              static_cast<qint64>(length)) &&
         file.write(reinterpret_cast<const char*>(tail), 4) == 4;
}

// Some rows of a band as PNG image data: each row after its filter byte (none), deflated on its
// own (no match reaches into the rows before), ending on a byte boundary and not final, so that
// the slices of every band follow one another as one deflate stream.
class Slice {
 public:
  Slice() {
    made_ = deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Slice() {
    if (made_) deflateEnd(&stream_);
  }
  Slice(const Slice&) = delete;
  Slice& operator=(const Slice&) = delete;

  // Deflates `rows` rows of `band` from row `first` (none: nothing).
  void Deflate(const QImage& band, int first, int rows) {
    rows_ = rows;
    size_ = 0;
    adler_ = 1;
    ok_ = made_ && deflateReset(&stream_) == Z_OK;
    if (rows == 0) return;
    const size_t rowBytes = size_t(band.width()) * 3;
    static const unsigned char kFilterNone = 0;
    try {
      for (int y = first; ok_ && y < first + rows; ++y) {
        const unsigned char* row = band.constScanLine(y);
        adler_ = adler32_z(adler32_z(adler_, &kFilterNone, 1), row, rowBytes);
        ok_ = Put(&kFilterNone, 1, Z_NO_FLUSH) && Put(row, rowBytes, Z_NO_FLUSH);
      }
      ok_ = ok_ && Put(nullptr, 0, Z_SYNC_FLUSH);
    } catch (const std::bad_alloc&) {  // the output could not grow
      ok_ = false;
    }
  }

  bool ok() const { return ok_; }
  int rows() const { return rows_; }
  const unsigned char* data() const { return out_.data(); }
  size_t size() const { return size_; }
  uLong adler() const { return adler_; }

 private:
  // Deflates `size` bytes at `data` after what is made, growing the output as it fills.
  bool Put(const unsigned char* data, size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (out_.size() - size_ < 4096) out_.resize(std::max<size_t>(out_.size() * 2, 1 << 16));
      stream_.next_out = out_.data() + size_;
      stream_.avail_out = static_cast<uInt>(std::min<size_t>(out_.size() - size_, 1u << 30));
      const int status = deflate(&stream_, flush);
      size_ = size_t(stream_.next_out - out_.data());
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      // Done when all is taken and, for a flush, the output had room to spare.
      if (stream_.avail_in == 0 && (flush == Z_NO_FLUSH || stream_.avail_out != 0)) return true;
    }
  }

  z_stream stream_{};
  bool made_ = false;
  std::vector<unsigned char> out_;  // kept from band to band
  size_t size_ = 0;
  int rows_ = 0;
  uLong adler_ = 1;
  bool ok_ = false;
};

// The processors this process may use, at most 4: the slices of a band are deflated side by
// side (deflating takes as long as drawing the page's parts), while the drawing waits.
int Deflaters() { return std::clamp(PlatformUsableCpus(), 1, 4); }

}  // namespace

PageShotBands PageShotBandsFor(int width, int tileRows) {
  constexpr int kMargins = PageTiles::kMarginLeftTop + PageTiles::kMarginRightBottom;
  const auto band = [width](qint64 rows) { return qint64(width) * 3 * rows; };
  const auto drawing = [width](qint64 rows) {
    return (qint64(width) + kMargins) * (rows + kMargins) * 4;
  };
  int rows = std::max(1, tileRows);
  for (int tallest = rows; tallest >= 1; tallest /= 2) {
    if (band(tallest) + 2 * drawing(tallest) <= kPageShotBytes) return {tallest, drawing(tallest)};
  }
  while (rows > 1 && band(rows) > kPageShotBytes / 3) rows /= 2;
  return {rows, std::max<qint64>((kPageShotBytes - band(rows)) / 2, 1)};
}

PageShotEnd WritePageShot(const QString& path, QSize size, int bandRows,
                          const std::function<void(QImage& band, QRect rows)>& paint,
                          const std::function<bool()>& stop, QString* why) {
  QSaveFile file(path);
  const auto failed = [&](const QString& reason) {
    *why = reason;
    file.cancelWriting();
    return PageShotEnd::kFailed;
  };
  if (size.isEmpty() || bandRows < 1) return failed(QStringLiteral("nothing to draw"));
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  unsigned char header[13] = {};
  qToBigEndian<quint32>(static_cast<quint32>(size.width()), header);
  qToBigEndian<quint32>(static_cast<quint32>(size.height()), header + 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  // The image data is one zlib stream: its header (deflate, 32 KB window, fastest), then the
  // slices' deflated rows, an empty final block and the Adler-32 of all the rows.
  static const unsigned char kZlibHeader[] = {0x78, 0x01};
  if (file.write(kSignature, 8) != 8 || !Chunk(file, "IHDR", header, sizeof header) ||
      !Chunk(file, "IDAT", kZlibHeader, sizeof kZlibHeader)) {
    return failed(file.errorString());
  }
  // Each band's page is drawn in parts, each into a new image of tens of megabytes: memory given
  // back to the system after one part is faulted in anew for the next, which costs more than the
  // drawing on some machines. Blocks of any size are kept for reuse from here on.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // RGB in the band itself, as the PNG has it: its rows are deflated as they are.
  QImage band(size.width(), std::min(bandRows, size.height()), QImage::Format_RGB888);
  if (band.isNull()) return failed(QStringLiteral("out of memory"));
  std::vector<Slice> slices(static_cast<size_t>(Deflaters()));
  const int count = static_cast<int>(slices.size());
  uLong adler = 1;
  for (int top = 0; top < size.height(); top += bandRows) {
    if (stop()) {
      *why = QStringLiteral("stopped");
      file.cancelWriting();
      return PageShotEnd::kStopped;
    }
    const QRect rows(0, top, size.width(), std::min(bandRows, size.height() - top));
    paint(band, rows);
    // The last slice here, the others on helper threads (here too when none can be started).
    std::vector<std::thread> helpers;
    for (int i = 0; i < count; ++i) {
      const int first = rows.height() * i / count, next = rows.height() * (i + 1) / count;
      Slice& slice = slices[static_cast<size_t>(i)];
      const auto deflate = [&slice, &band, first, next] {
        slice.Deflate(band, first, next - first);
      };
      if (i + 1 < count) {
        try {
          helpers.emplace_back(deflate);
          continue;
        } catch (const std::system_error&) {  // no thread to be had
        }
      }
      deflate();
    }
    for (std::thread& helper : helpers) helper.join();
    for (const Slice& slice : slices) {
      if (!slice.ok()) return failed(QStringLiteral("out of memory"));
      if (slice.size() > 0 && !Chunk(file, "IDAT", slice.data(), slice.size())) {
        return failed(file.errorString());
      }
      adler = adler32_combine(adler, slice.adler(),
                              z_off_t(slice.rows()) * (z_off_t(size.width()) * 3 + 1));
    }
  }
  unsigned char end[6] = {0x03, 0x00};  // an empty final block (fixed codes), then the Adler-32
  qToBigEndian<quint32>(static_cast<quint32>(adler), end + 2);
  if (!Chunk(file, "IDAT", end, sizeof end) || !Chunk(file, "IEND", nullptr, 0) ||
      !file.commit()) {
    return failed(file.errorString());
  }
  return PageShotEnd::kWritten;
}
