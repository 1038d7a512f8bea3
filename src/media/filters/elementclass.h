// What the classes of the program's own elements share: properties kept in a field of the
// instance, pad templates made from caps texts, and the set-up of an in-place transform.
#pragma once

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#include <QByteArray>

namespace kalvio {

// Installs `pspec` as property `id` of the class, kept in the instance at `offset`
// (G_STRUCT_OFFSET of a field whose type matches the property's: gpointer, gchar* (owned),
// gint, guint, gint64, guint64, gboolean or GstCaps* (owned)). The field is written and read
// under the element's object lock; the streaming thread reads it with ReadLocked or
// CopyLocked. The class's set_property and get_property become the ones of these properties,
// so every property of the class is installed this way; finalize calls FreeFieldProperties.
void InstallFieldProperty(GObjectClass* klass, guint id, GParamSpec* pspec, glong offset);
// The usual one: property 1, the plain C++ object the element works with, owned by whoever
// sets it.
void InstallObjectProperty(GObjectClass* klass, const char* name, const char* typeName, glong offset);
// Frees the strings and caps the field properties of `object` hold.
void FreeFieldProperties(GObject* object);

// A field of `element` read under its object lock.
template <typename T> T ReadLocked(gpointer element, const T& field)
{
    GST_OBJECT_LOCK(element);
    T value = field;
    GST_OBJECT_UNLOCK(element);
    return value;
}
// A string field of `element`, copied under its object lock (empty for none).
QByteArray CopyLocked(gpointer element, const gchar* const& field);

// Adds one template with these caps.
void AddPadTemplate(GstElementClass* klass, const char* name, GstPadDirection direction, GstPadPresence presence,
                    const char* caps);

// An in-place transform's class, as data.
struct TTransformClass {
    const char* longName;
    const char* classification;
    const char* description;
    const char* author;
    const char* sinkCaps;
    const char* srcCaps;
    gboolean (*start)(GstBaseTransform*) = nullptr;
    gboolean (*stop)(GstBaseTransform*) = nullptr;
    gboolean (*setCaps)(GstBaseTransform*, GstCaps*, GstCaps*) = nullptr;
    GstFlowReturn (*transformIp)(GstBaseTransform*, GstBuffer*) = nullptr;
    // An observer passes every buffer on untouched (and still sees each); otherwise the
    // element writes into the buffers it is given.
    bool observer = false;
};
void SetTransformClass(GstBaseTransformClass* klass, const TTransformClass& c);
// From the instance's init: in place, or passing through for an observer.
void InitTransform(GstBaseTransform* self, bool observer);

} // namespace kalvio
