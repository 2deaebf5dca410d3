/*
 * Builds the module's exception classes and turns the two C++ failure types into instances of
 * them. RegisterErrors must run first: it creates the three family classes and, for each family,
 * one subclass per built-in exception, and stores them in kindClasses. NewError reads that table.
 * It picks the built-in from the failure's kind and error number, calls the class with the message
 * decoded by FsText, and sets `kind` and, for OS errors, `errno`. The translator registered at the
 * end catches ReadFailure and PairFailure and raises the object NewError built.
 */
#include "errors.h"

#include <cerrno>

#include "engine_texts.h"

namespace py = pybind11;

namespace citra_py {

namespace {

// The three family classes, null until RegisterErrors sets them and then held for the life of the
// process.
PyObject* errorClass = nullptr;
PyObject* readErrorClass = nullptr;
PyObject* pairErrorClass = nullptr;

// The built-in exceptions a failure is also raised as, in this order.
enum Builtin { kFileNotFound, kOs, kValue, kMemory, kBuiltins };
// Indexed by Builtin, each name is prefixed to a family name to make a subclass name, e.g.
// "FileNotFound" + "ReadError" gives FileNotFoundReadError, and "OS" + "CitraError" gives
// OSCitraError.
constexpr const char* kBuiltinNames[kBuiltins] = {"FileNotFound", "OS", "Value", "Memory"};

// [family][builtin]: the classes deriving from both.
PyObject* kindClasses[3][kBuiltins] = {};

// A failed creation leaves the Python error set, so it is rethrown as error_already_set for
// pybind11 to pass on.
PyObject* NewClass(const char* name, PyObject* base, const char* doc) {
    PyObject* cls = PyErr_NewExceptionWithDoc(name, doc, base, nullptr);
    if (!cls) throw py::error_already_set();
    return cls;
}

// kValue, and any value not listed, falls to ValueError through the default.
PyObject* BuiltinClass(Builtin builtin) {
    switch (builtin) {
    case kFileNotFound: return PyExc_FileNotFoundError;
    case kOs: return PyExc_OSError;
    case kMemory: return PyExc_MemoryError;
    default: return PyExc_ValueError;
    }
}

// Only InputOutput and OutOfMemory get their own built-in. For example, InputOutput with ENOENT
// gives kFileNotFound, and with EACCES gives kOs. Every other kind gives kValue.
Builtin BuiltinOf(ErrorKind kind, int errorNumber) {
    switch (kind) {
    case ErrorKind::InputOutput: return errorNumber == ENOENT ? kFileNotFound : kOs;
    case ErrorKind::OutOfMemory: return kMemory;
    case ErrorKind::Decode:
    case ErrorKind::Refused:
    case ErrorKind::CutShort:
    case ErrorKind::Listing: break;
    }
    return kValue;
}

}  // namespace

py::str FsText(const std::string& bytes) {
    // The size is passed explicitly, so the whole string is decoded, NUL bytes included;
    // reinterpret_steal takes over the new reference.
    PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

py::object NewError(ErrorFamily family, const std::string& message, ErrorKind kind, int errorNumber) {
    const Builtin builtin = BuiltinOf(kind, errorNumber);
    // The family's integer value (Error 0, Read 1, Pair 2) is the row index, matching the order of
    // families[] in RegisterErrors. The class is borrowed because the table keeps its own
    // reference.
    py::object error = py::reinterpret_borrow<py::object>(kindClasses[static_cast<int>(family)][builtin])(
        FsText(message));
    error.attr("kind") = text::ErrorKindName(kind);
    // errno is set only on the FileNotFoundError and OSError subclasses and only when nonzero, so
    // a zero number leaves the attribute as the built-in's constructor left it.
    if ((builtin == kFileNotFound || builtin == kOs) && errorNumber != 0) error.attr("errno") = errorNumber;
    return error;
}

void RegisterErrors(py::module_& module) {
    // Created once per process and kept for its life, as module-level
    // exception classes are.
    errorClass = NewClass("citra.Error", PyExc_Exception, "Base of every error citra raises.");
    readErrorClass = NewClass("citra.ReadError", errorClass,
                              "A file that cannot be read or decoded; the message names it.");
    pairErrorClass = NewClass("citra.PairError", errorClass,
                              "A pair of images that gives no result (they differ in size, channels, "
                              "depth or peak, or are too small for SSIM); for compare, every failed pair, "
                              "with the command-line tool's message and its row in `row`.");
    module.add_object("Error", py::handle(errorClass).inc_ref());
    module.add_object("ReadError", py::handle(readErrorClass).inc_ref());
    module.add_object("PairError", py::handle(pairErrorClass).inc_ref());

    // Each family once more for each built-in exception (FileNotFoundReadError
    // derives from ReadError and FileNotFoundError, ...), so that either
    // catches it.
    const struct {
        PyObject* base;
        const char* name;
    } families[] = {{errorClass, "CitraError"}, {readErrorClass, "ReadError"}, {pairErrorClass, "PairError"}};
    // Family 0 is named CitraError in the subclass names, but its docstring calls it citra.Error.
    for (int f = 0; f < 3; ++f) {
        for (int b = 0; b < kBuiltins; ++b) {
            const std::string name = std::string(kBuiltinNames[b]) + families[f].name;
            const std::string doc = std::string("citra.") + (f == 0 ? "Error" : families[f].name) + " that is also " +
                                    kBuiltinNames[b] + "Error; `kind` says what failed (as error_kind does).";
            // The citra family comes first among the bases, so its attributes are found before the
            // built-in's in method resolution.
            py::tuple bases = py::make_tuple(py::handle(families[f].base), py::handle(BuiltinClass(Builtin(b))));
            PyObject* cls = PyErr_NewExceptionWithDoc(("citra." + name).c_str(), doc.c_str(), bases.ptr(), nullptr);
            if (!cls) throw py::error_already_set();
            // Stored before the module gets it, so NewError can find it by family and built-in.
            kindClasses[f][b] = cls;
            module.add_object(name.c_str(), py::handle(cls).inc_ref());
        }
    }

    // Only the two failure types are caught here. Any other exception leaves the lambda uncaught,
    // and pybind11 then tries its other translators.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const ReadFailure& e) {
            const py::object error = NewError(ErrorFamily::Read, e.what(), e.kind, e.errorNumber);
            // Raising the instance itself, rather than a type plus message, keeps the `kind` and
            // `errno` attributes that NewError set.
            PyErr_SetObject(error.get_type().ptr(), error.ptr());
        } catch (const PairFailure& e) {
            const py::object error = NewError(ErrorFamily::Pair, e.what(), e.kind, e.errorNumber);
            PyErr_SetObject(error.get_type().ptr(), error.ptr());
        }
    });
}

}  // namespace citra_py
