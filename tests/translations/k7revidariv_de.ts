<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>k7::TMainForm</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
</context>
<context>
    <name>k7::ConsoleRolesPanel</name>
    <message>
        <source>FOH Main</source>
        <translation>FOH Haupt</translation>
    </message>
</context>
<context>
    <name>OrvantoConfig</name>
    <message>
        <source>Cannot start %1</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
</context>
</TS>
