// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program's icon images as C++ arrays of ARGB32 pixels, so that the
// program shows its icon without decoding a PNG file at start-up.
//   veltrum_icon_pixels OUTPUT.cpp SIZE=FILE.png ...

#include <QFile>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <cstdio>

// Turns each SIZE=FILE argument into two pieces of source text, gathered side by side: a pixel
// array named after its size, and a table row that points to it. The output is opened only after
// every image has passed its checks, so a bad argument leaves an existing output file untouched.
// The exit status is 2 for too few arguments, 1 for a bad image or failed write, and 0 otherwise.
int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: veltrum_icon_pixels OUTPUT.cpp SIZE=FILE.png ...\n", stderr);
        return 2;
    }
    QString arrays;
    QString table;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        bool numeric = false;
        const int size = argument.left(equals).toInt(&numeric);
        const QString path = argument.mid(equals + 1);
        // Read as the program read it before: PNG, and nothing else.
        const QImage image = QImage(path, "png").convertToFormat(QImage::Format_ARGB32);
        // Without an equals sign, left(-1) and mid(0) both give the whole argument, so "32" alone
        // would pass as numeric; the test on equals refuses it.
        if (equals < 0 || !numeric || image.isNull() || image.width() != size ||
            image.height() != size) {
            std::fprintf(stderr, "veltrum_icon_pixels: %s is not a %s px PNG image\n",
                         qPrintable(path), qPrintable(argument.left(equals)));
            return 1;
        }
        // The size becomes part of the array's name, so each size may be given only once.
        arrays += QStringLiteral("const std::uint32_t Pixels%1[] = {").arg(size);
        for (int y = 0; y < size; ++y) {
            arrays += QStringLiteral("\n   ");
            // The conversion to ARGB32 makes each row an array of QRgb; opaque red is written as
            // 0xffff0000.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                arrays += QStringLiteral(" 0x%1,").arg(line[x], 8, 16, QLatin1Char('0'));
        }
        arrays += QStringLiteral("\n};\n");
        table += QStringLiteral("    {%1, Pixels%1},\n").arg(size);
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "veltrum_icon_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    // The temporary stream flushes into the file when this statement ends, before the error is
    // read below. With three images argc is 5, giving a count of 3.
    QTextStream(&out) << "// Written by veltrum_icon_pixels from the program's icon files.\n"
                      << "#include \"WindowIconPixels.h\"\n\n"
                      << "namespace desktop {\n\nnamespace {\n\n"
                      << arrays << "\n} // namespace\n\n"
                      << "const IconPixels WindowIconPixels[] = {\n"
                      << table << "};\n"
                      << "const std::size_t WindowIconSizes = " << (argc - 2) << ";\n\n"
                      << "} // namespace desktop\n";
    return out.error() == QFile::NoError ? 0 : 1;
}
