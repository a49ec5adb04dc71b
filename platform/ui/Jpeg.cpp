// JPEG pictures through libjpeg: decoding to and encoding from QImage. A
// damaged file ends in an error text, never in exit() (libjpeg's default).
#include "Graphics.h"
#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <jpeglib.h>

namespace karst::ui {
namespace {
// Error manager shared by the reader and the writer. pub has to stay the first member, because
// libjpeg only knows a pointer to it and onError casts that pointer back to the whole struct.
struct ErrorMgr {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted into the caller's
// ErrorMgr first, so it is still there after the jump.
void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Drops warnings and trace output, so data libjpeg can recover from does not stop the work; only
// onError does.
void onMessage(j_common_ptr, int) {}

struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
} // namespace

// out is assigned only after the whole picture is decoded, so a failure leaves it as it was.
bool ReadJpeg(const std::string& path, QImage& out, std::string& error)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "无法打开文件";
        return false;
    }
    jpeg_decompress_struct cinfo;
    ErrorMgr jerr;
    // Set before jpeg_create_decompress, which can itself raise an error. jpeg_std_error fills
    // every handler, so the two overrides must follow it.
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = onError;
    jerr.pub.emit_message = onMessage;
    // Written only through the pointer, so a longjmp leaves it well defined.
    const auto holder = std::make_unique<QImage>();
    // Zero on the first pass, 1 when onError jumps back. A longjmp runs no destructors, so file
    // and holder are created above and released by the normal return.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = jerr.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.get());
    jpeg_read_header(&cinfo, TRUE);
    // Greyscale is expanded to three components too; a conversion libjpeg lacks ends in onError.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width == 0 || cinfo.output_height == 0 ||
        cinfo.output_width > 30000 || cinfo.output_height > 30000) {
        jpeg_destroy_decompress(&cinfo);
        error = "不支持的图片尺寸或颜色";
        return false;
    }
    QImage& img = *holder;
    img = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        // QImage pads lines to four bytes: 5 pixels take 15 bytes but occupy 16, so each row's
        // address is asked for.
        JSAMPROW row = img.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool WriteJpeg(const std::string& path, const QImage& src, int quality, std::string& error)
{
    // Checked before fopen, since "wb" would already empty an existing file.
    if (src.isNull()) {
        error = "图片为空";
        return false;
    }
    QImage img = src.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "无法写入文件";
        return false;
    }
    jpeg_compress_struct cinfo;
    ErrorMgr jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = onError;
    jerr.pub.emit_message = onMessage;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        error = jerr.message;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.get());
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and would overwrite an earlier quality setting, hence
    // this order. Quality 0 becomes 1, 150 becomes 100.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uchar*>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // FileCloser ignores fclose's result, so a failed write must show here.
    return std::fflush(file.get()) == 0;
}
} // namespace karst::ui
