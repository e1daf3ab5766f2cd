// A document in memory made of the objects a test writes, for the engine's checks of single
// objects (colour spaces, functions) fetched through a real cross-reference table.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <Object.h>

#include <Stream.h>
#include <XRef.h>

namespace object_file {

// Objects 1, 2, ... of a document in memory, fetched through its cross-reference table.
class ObjectFile
{
public:
    explicit ObjectFile(const std::vector<std::string>& objects)
    {
        std::vector<std::size_t> offsets;
        text = "%PDF-1.4\n";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(text.size());
            text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t root = objects.size() + 1;
        offsets.push_back(text.size());
        text += std::to_string(root) + " 0 obj\n<< /Type /Catalog >>\nendobj\n";
        const std::size_t xrefAt = text.size();
        text += "xref\n0 " + std::to_string(root + 1) + "\n0000000000 65535 f \n";
        for (std::size_t at : offsets) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
            text += entry;
        }
        text += "trailer\n<< /Size " + std::to_string(root + 1) + " /Root " + std::to_string(root) +
                " 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
        stream = std::make_unique<MemStream>(text.data(), 0, Goffset(text.size()), Object(objNull));
        xref = std::make_unique<XRef>(stream.get(), Goffset(xrefAt));
    }
    ~ObjectFile() { xref.reset(); }

    // A reference to object `num`, as a colour space entry names it.
    Object ref(int num) const { return Object(Ref{num, 0}); }
    XRef* table() const { return xref.get(); }

private:
    std::string text;
    std::unique_ptr<MemStream> stream;
    std::unique_ptr<XRef> xref;
};

} // namespace object_file
