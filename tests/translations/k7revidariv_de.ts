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
    <name>k7::Editors</name>
    <message>
        <source>Sets</source>
        <translation>Kanalgruppen</translation>
    </message>
</context>
<context>
    <name>OrvantoConfig</name>
    <message>
        <source>Cannot start %1</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
</context>
<context>
    <name>k7::Edits</name>
    <message>
        <source>%1 is not a MIDI channel: channels run from 1 to 16</source>
        <translation>%1 ist kein MIDI-Kanal: Kanäle gehen von 1 bis 16</translation>
    </message>
</context>
<context>
    <name>k7::Reports</name>
    <message>
        <source>Control groups</source>
        <translation>Kontrollgruppen</translation>
    </message>
</context>
<context>
    <name>k7::ShowFiles</name>
    <message>
        <source>%1: the %2 is damaged</source>
        <translation>%1: %2 ist beschädigt</translation>
    </message>
    <message>
        <source>cue list section</source>
        <translation>der Abschnitt Cue-Liste</translation>
    </message>
</context>
</TS>
