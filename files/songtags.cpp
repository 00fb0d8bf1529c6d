#include "files/songtags.h"

#include "platform/nativepath.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tpropertymap.h>

#include <sys/stat.h>

namespace songtags {

namespace {

QString toQString(const TagLib::String &s)
{
    return QString::fromStdWString(s.toWString());
}

TagLib::String toTagString(const QString &s)
{
    return TagLib::String(s.toStdWString());
}

// The first value stored under one of the names.
QString firstOf(const TagLib::PropertyMap &map, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const auto it = map.find(name);
        if (it != map.end() && !it->second.isEmpty()) {
            const QString v = toQString(it->second.front());
            if (!v.trimmed().isEmpty())
                return v;
        }
    }
    return QString();
}

void readTimedLyrics(TagLib::File *file, Tags &out)
{
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    if (!mpeg || !mpeg->hasID3v2Tag())
        return;
    const TagLib::ID3v2::FrameList frames = mpeg->ID3v2Tag()->frameListMap()["SYLT"];
    for (TagLib::ID3v2::Frame *frame : frames) {
        auto *sylt = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame *>(frame);
        // Times counted in MPEG frames would need the frame rate; lyrics are
        // written in milliseconds in practice.
        if (!sylt || sylt->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds)
            continue;
        if (sylt->type() != TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics
            && sylt->type() != TagLib::ID3v2::SynchronizedLyricsFrame::Other)
            continue;
        // The texts as stored: a line break in front of a text marks the
        // start of a line where the frame holds words or syllables.
        for (const auto &line : sylt->synchedText())
            out.timedLyrics.append({line.time / 1000.0, toQString(line.text)});
        if (!out.timedLyrics.isEmpty())
            return;
    }
}

} // namespace

Tags read(const QByteArray &nativePath, bool withLyrics)
{
    Tags out;
    // Only regular files: a FIFO or a device would block or never end.
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return out;
    TagLib::FileRef ref(nativePath.constData(), false);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid())
        return out;
    const TagLib::PropertyMap map = ref.file()->properties();
    out.title = firstOf(map, {"TITLE"}).trimmed();
    out.artist = firstOf(map, {"ARTIST", "ALBUMARTIST"}).trimmed();
    if (withLyrics) {
        readTimedLyrics(ref.file(), out);
        // "USLT" is how ffmpeg stores lyrics it carries into an MP3: as a
        // user text frame of that name, not as a lyrics frame.
        out.lyrics = firstOf(map, {"LYRICS", "UNSYNCEDLYRICS", "USLT"});
    }
    return out;
}

Tags read(const QString &path, bool withLyrics)
{
    return read(nativepath::toBytes(path), withLyrics);
}

QString displayName(const Tags &tags)
{
    if (tags.title.isEmpty())
        return QString();
    if (tags.artist.isEmpty())
        return tags.title;
    return tags.artist + QStringLiteral(" - ") + tags.title;
}

bool write(const QString &path, const Tags &tags)
{
    const QByteArray name = nativepath::toBytes(path);
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull() || !ref.file())
        return false;
    TagLib::PropertyMap map = ref.file()->properties();
    const auto put = [&map](const char *key, const QString &value) {
        if (value.isEmpty())
            map.erase(key);
        else
            map.replace(key, TagLib::StringList(toTagString(value)));
    };
    put("TITLE", tags.title);
    put("ARTIST", tags.artist);
    put("LYRICS", tags.lyrics);
    ref.file()->setProperties(map);

    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(ref.file())) {
        TagLib::ID3v2::Tag *id3 = mpeg->ID3v2Tag(true);
        id3->removeFrames("SYLT");
        if (!tags.timedLyrics.isEmpty()) {
            auto *sylt = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF8);
            sylt->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
            sylt->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
            sylt->setLanguage("eng");
            TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList lines;
            for (const TimedLine &l : tags.timedLyrics)
                lines.append({unsigned(l.seconds * 1000.0 + 0.5), toTagString(l.text)});
            sylt->setSynchedText(lines);
            id3->addFrame(sylt);
        }
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    return ref.save();
}

} // namespace songtags
