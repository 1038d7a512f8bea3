/*
 * Implements generic GObject properties whose values live directly in instance fields, plus
 * helpers that fill in an element class. Installing a property attaches the field's byte offset to
 * its GParamSpec; the shared setter and getter read it back and access the field by value type
 * under the object lock. Strings and caps held this way belong to the instance and are released by
 * one walk over the class's properties at finalize. The transform helpers work as a pair, one for
 * the class and one for the instance, and both must be given the same observer choice.
 */
#include "media/filters/elementclass.h"

namespace kalvio {

namespace {

// Where the instance keeps a property's value: stored on the property itself.
GQuark offsetQuark()
{
    // The static local is initialised once, so later calls reuse the same quark.
    static const GQuark quark = g_quark_from_static_string("kalvio-field-offset");
    return quark;
}

// Qdata that was never set reads as null, which tells properties installed elsewhere, inherited
// ones included, from those kept in a field.
bool isField(GParamSpec* pspec) { return g_param_spec_get_qdata(pspec, offsetQuark()) != nullptr; }

// T must be the field's real type, as nothing checks it here. Call it only after isField: without
// the qdata, the subtraction would give a meaningless offset.
template <typename T> T& field(GObject* object, GParamSpec* pspec)
{
    // The offset is stored plus one, so that a field at offset 0 still reads as set.
    const auto offset = glong(GPOINTER_TO_SIZE(g_param_spec_get_qdata(pspec, offsetQuark())) - 1);
    return G_STRUCT_MEMBER(T, object, offset);
}

// Runs `access` with the property's value type under the object lock; warns about a property
// that is not a field one.
template <typename F> void withField(GObject* object, guint id, GParamSpec* pspec, F access)
{
    if (!isField(pspec)) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    // The lock requires the object to be a GstObject. It is not recursive, so `access` must not
    // take it again or call anything that does.
    GST_OBJECT_LOCK(object);
    access(G_PARAM_SPEC_VALUE_TYPE(pspec));
    GST_OBJECT_UNLOCK(object);
}

// Types are compared exactly, so a property of another type, an enum for example, is silently left
// unset; a new field type needs a branch here and in getField. Caps are replaced by reference
// count: the new ones gain a reference and the old ones lose theirs.
void setField(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    withField(object, id, pspec, [&](GType type) {
        if (type == G_TYPE_POINTER)
            field<gpointer>(object, pspec) = g_value_get_pointer(value);
        else if (type == G_TYPE_STRING) {
            // The old string is freed before the copy takes its place, all under the lock, so a
            // reader using CopyLocked never meets the freed pointer. A null value leaves the field
            // null.
            g_free(field<gchar*>(object, pspec));
            field<gchar*>(object, pspec) = g_value_dup_string(value);
        } else if (type == G_TYPE_INT)
            field<gint>(object, pspec) = g_value_get_int(value);
        else if (type == G_TYPE_UINT)
            field<guint>(object, pspec) = g_value_get_uint(value);
        else if (type == G_TYPE_INT64)
            field<gint64>(object, pspec) = g_value_get_int64(value);
        else if (type == G_TYPE_UINT64)
            field<guint64>(object, pspec) = g_value_get_uint64(value);
        else if (type == G_TYPE_BOOLEAN)
            field<gboolean>(object, pspec) = g_value_get_boolean(value);
        else if (type == GST_TYPE_CAPS)
            gst_caps_replace(&field<GstCaps*>(object, pspec), static_cast<GstCaps*>(g_value_get_boxed(value)));
    });
}

// Strings are duplicated and caps referenced into the GValue, so the caller's value stays valid
// after the lock is released and the field changes.
void getField(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    withField(object, id, pspec, [&](GType type) {
        if (type == G_TYPE_POINTER)
            g_value_set_pointer(value, field<gpointer>(object, pspec));
        else if (type == G_TYPE_STRING)
            g_value_set_string(value, field<gchar*>(object, pspec));
        else if (type == G_TYPE_INT)
            g_value_set_int(value, field<gint>(object, pspec));
        else if (type == G_TYPE_UINT)
            g_value_set_uint(value, field<guint>(object, pspec));
        else if (type == G_TYPE_INT64)
            g_value_set_int64(value, field<gint64>(object, pspec));
        else if (type == G_TYPE_UINT64)
            g_value_set_uint64(value, field<guint64>(object, pspec));
        else if (type == G_TYPE_BOOLEAN)
            g_value_set_boolean(value, field<gboolean>(object, pspec));
        else if (type == GST_TYPE_CAPS)
            g_value_set_boxed(value, field<GstCaps*>(object, pspec));
    });
}

} // namespace

void InstallFieldProperty(GObjectClass* klass, guint id, GParamSpec* pspec, glong offset)
{
    // The accessors go in before the install call, because GObject refuses a writable or readable
    // property whose class has no matching function.
    klass->set_property = setField;
    klass->get_property = getField;
    // An offset of 400 is stored as 401; field() takes the one off again.
    g_param_spec_set_qdata(pspec, offsetQuark(), GSIZE_TO_POINTER(gsize(offset) + 1));
    g_object_class_install_property(klass, id, pspec);
}

void InstallObjectProperty(GObjectClass* klass, const char* name, const char* typeName, glong offset)
{
    // The id is fixed at 1, so a class can use this once, and its further properties need other
    // ids through InstallFieldProperty.
    InstallFieldProperty(klass, 1, g_param_spec_pointer(name, name, typeName, GParamFlags(G_PARAM_READWRITE)), offset);
}

// Meant for finalize, when no other thread holds the object, so it takes no lock. Pointer
// properties are skipped because their objects belong to whoever set them.
void FreeFieldProperties(GObject* object)
{
    guint count = 0;
    GParamSpec** pspecs = g_object_class_list_properties(G_OBJECT_GET_CLASS(object), &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* pspec = pspecs[i];
        // The list includes properties of the parent classes, such as the element's name; those
        // have no offset and are freed by their own class.
        if (!isField(pspec)) continue;
        const GType type = G_PARAM_SPEC_VALUE_TYPE(pspec);
        if (type == G_TYPE_STRING)
            g_clear_pointer(&field<gchar*>(object, pspec), g_free);
        else if (type == GST_TYPE_CAPS)
            gst_clear_caps(&field<GstCaps*>(object, pspec));
    }
    // Only the array belongs to the caller; the specs in it stay with the class.
    g_free(pspecs);
}

// The field is taken by reference so that its pointer is read after the lock is held. Passed by
// value, it would be read before, and a setter could free the string in between.
QByteArray CopyLocked(gpointer element, const gchar* const& field)
{
    GST_OBJECT_LOCK(element);
    QByteArray copy(field);
    GST_OBJECT_UNLOCK(element);
    return copy;
}

void AddPadTemplate(GstElementClass* klass, const char* name, GstPadDirection direction, GstPadPresence presence,
                    const char* caps)
{
    GstCaps* parsed = gst_caps_from_string(caps);
    gst_element_class_add_pad_template(klass, gst_pad_template_new(name, direction, presence, parsed));
    // The template holds its own reference to the caps, so the one from parsing is given back; the
    // class takes over the template itself.
    gst_caps_unref(parsed);
}

void SetTransformClass(GstBaseTransformClass* klass, const TTransformClass& c)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, c.longName, c.classification, c.description, c.author);
    AddPadTemplate(element, "sink", GST_PAD_SINK, GST_PAD_ALWAYS, c.sinkCaps);
    AddPadTemplate(element, "src", GST_PAD_SRC, GST_PAD_ALWAYS, c.srcCaps);
    // Optional callbacks are assigned only when given, so the base class keeps its own behaviour
    // for the others.
    if (c.start) klass->start = c.start;
    if (c.stop) klass->stop = c.stop;
    if (c.setCaps) klass->set_caps = c.setCaps;
    klass->transform_ip = c.transformIp;
    // An observer runs in passthrough, where the base class calls transform_ip only if this flag
    // is set. A modifying element instead must not fall into passthrough when its input and output
    // caps agree.
    if (c.observer)
        klass->transform_ip_on_passthrough = TRUE;
    else
        klass->passthrough_on_same_caps = FALSE;
}

// The flag must match TTransformClass::observer: passthrough without the class flag would skip the
// callback for each buffer.
void InitTransform(GstBaseTransform* self, bool observer)
{
    if (observer)
        gst_base_transform_set_passthrough(self, TRUE);
    else
        gst_base_transform_set_in_place(self, TRUE);
}

} // namespace kalvio
