// The own elements' properties, kept in fields of each element: every one reads back what was
// set, keeps its default until then, and a read-only one refuses to be set. A wrong field offset
// or type in an element's class shows here as another property's value or a lost one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gst/gst.h>

#include <QString>

#include "media/filters/plugin.h"
#include "media/gstsetup.h"

using namespace kalvio;

namespace {

// Takes each row of a property table through one cycle on a new element: snapshot, default, write,
// read back, then a second look at the rows of the same factory. Values of every type are compared
// as text, which valueText makes and setFromText turns back into a typed value. Both switch on the
// row's kind, so the kind must match the property's real type. Element owns the one reference it
// gets from the factory and drops it at the end of the row, so it must not be copied.
struct Element {
    GstElement* e;
    explicit Element(const char* factory) : e(gst_element_factory_make(factory, nullptr)) {}
    ~Element()
    {
        if (e) gst_object_unref(e);
    }
};

// Only its address is used, as a pointer that no element could hold by itself; the number in it is
// never read.
int objectMarker = 0;

enum class Kind { Pointer, String, Int, UInt, Int64, UInt64, Caps };

struct Row {
    const char* factory;
    const char* property;
    Kind kind;
    const char* defaultText; // the default, as text
    // Null marks a property that must not be writable. The test ends such a row before
    // setFromText, whose number parsers need a real string.
    const char* valueText;   // the value set, as text (for a pointer: set to a marker)
};

QString valueText(GstElement* e, const Row& row)
{
    // The empty value takes the property's own type during the read, and the getter chosen below
    // has to fit that type.
    GValue value = G_VALUE_INIT;
    g_object_get_property(G_OBJECT(e), row.property, &value);
    QString text;
    switch (row.kind) {
    case Kind::Pointer:
        text = g_value_get_pointer(&value) == &objectMarker ? "marker" : g_value_get_pointer(&value) ? "other" : "null";
        break;
    case Kind::String:
        // A null string becomes the word "null", which keeps it apart from an empty one.
        text = g_value_get_string(&value) ? QString::fromUtf8(g_value_get_string(&value)) : "null";
        break;
    case Kind::Int: text = QString::number(g_value_get_int(&value)); break;
    case Kind::UInt: text = QString::number(g_value_get_uint(&value)); break;
    case Kind::Int64: text = QString::number(g_value_get_int64(&value)); break;
    case Kind::UInt64: text = QString::number(g_value_get_uint64(&value)); break;
    case Kind::Caps: {
        const GstCaps* caps = gst_value_get_caps(&value);
        // The caps still belong to the value, but the string made from them is ours to free;
        // g_free accepts null.
        gchar* s = caps ? gst_caps_to_string(caps) : nullptr;
        text = s ? QString::fromUtf8(s) : "null";
        g_free(s);
        break;
    }
    }
    // Releases the string or caps held by the value, which is possible only now that the text is a
    // copy.
    g_value_unset(&value);
    return text;
}

void setFromText(GstElement* e, const Row& row)
{
    switch (row.kind) {
    case Kind::Pointer: g_object_set(e, row.property, &objectMarker, nullptr); break;
    case Kind::String: g_object_set(e, row.property, row.valueText, nullptr); break;
    // g_object_set takes variable arguments and converts nothing, so each number is cast to the
    // exact width that the property reads.
    case Kind::Int: g_object_set(e, row.property, gint(atoi(row.valueText)), nullptr); break;
    case Kind::UInt: g_object_set(e, row.property, guint(strtoul(row.valueText, nullptr, 10)), nullptr); break;
    case Kind::Int64: g_object_set(e, row.property, gint64(strtoll(row.valueText, nullptr, 10)), nullptr); break;
    case Kind::UInt64: g_object_set(e, row.property, guint64(strtoull(row.valueText, nullptr, 10)), nullptr); break;
    case Kind::Caps: {
        // The property takes its own reference, so the one created here is released after the
        // call.
        GstCaps* caps = gst_caps_from_string(row.valueText);
        g_object_set(e, row.property, caps, nullptr);
        gst_caps_unref(caps);
        break;
    }
    }
}

// Rows of one factory also serve as each other's neighbours. The second patch offset needs more
// than 32 bits: cut to 32, 4294967400 would read back as 104. The caps must be written just as
// GStreamer prints them, since the comparison is on text.
const Row kRows[] = {
    {DETECTOR_FACTORY, "detector", Kind::Pointer, "null", "marker"},
    {STAMPER_FACTORY, "stamper", Kind::Pointer, "null", "marker"},
    {CONTENU_FACTORY, "detector", Kind::Pointer, "null", "marker"},
    {DVHEADER_FACTORY, "dvheader", Kind::Pointer, "null", "marker"},
    {OVERLAY_FACTORY, "superposer", Kind::Pointer, "null", "marker"},
    {PATCHSRC_FACTORY, "location", Kind::String, "null", "/tmp/a b/clip é.avi"},
    {PATCHSRC_FACTORY, "patch-offset", Kind::Int64, "-1", "112"},
    {PATCHSRC_FACTORY, "patch-offset-2", Kind::Int64, "-1", "4294967400"},
    {PATCHSRC_FACTORY, "patch-fourcc", Kind::UInt, "0", "1685288548"},
    {WAVDEST_FACTORY, "location", Kind::String, "null", "/tmp/son.wav"},
    {WAVDEST_FACTORY, "size-limit", Kind::UInt64, "4294967295", "1000"},
    {DVPATCH_FACTORY, "caps", Kind::Caps, "null", "video/x-dv, systemstream=(boolean)false, width=(int)720"},
    {AVIWRITER_FACTORY, "location", Kind::String, "null", "/tmp/sortie.avi"},
    {AVIWRITER_FACTORY, "dvtype", Kind::Int, "0", "2"},
    {AVIWRITER_FACTORY, "info", Kind::String, "null", "Datecode introduit"},
    {AVIWRITER_FACTORY, "frames", Kind::UInt, "0", nullptr},
};

} // namespace

TEST(ElementProperties, EachReadsBackWhatWasSetAndLeavesTheOthers)
{
    ASSERT_TRUE(EnsureMediaFramework());
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.factory) + " " + row.property);
        Element element(row.factory);
        ASSERT_NE(element.e, nullptr);
        // Every property of the element before, so that a write into the wrong field shows.
        std::vector<std::pair<const Row*, QString>> before;
        for (const Row& other : kRows)
            if (std::string(other.factory) == row.factory) before.emplace_back(&other, valueText(element.e, other));
        EXPECT_EQ(valueText(element.e, row).toStdString(), row.defaultText);
        GParamSpec* pspec = g_object_class_find_property(G_OBJECT_GET_CLASS(element.e), row.property);
        ASSERT_NE(pspec, nullptr);
        if (!row.valueText) {
            EXPECT_FALSE(pspec->flags & G_PARAM_WRITABLE);
            continue;
        }
        setFromText(element.e, row);
        const QString expected =
            row.kind == Kind::Pointer ? QStringLiteral("marker") : QString::fromUtf8(row.valueText);
        EXPECT_EQ(valueText(element.e, row).toStdString(), expected.toStdString());
        // Rows are told apart by their address in the table, and the row just set is skipped
        // because its value was meant to change.
        for (const auto& [other, text] : before) {
            if (other == &row) continue;
            EXPECT_EQ(valueText(element.e, *other).toStdString(), text.toStdString()) << other->property;
        }
    }
}
