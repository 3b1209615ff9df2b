#tag DesktopWindow
Begin DesktopWindow MainWindow
   Height          =   400
   Title           =   "Invoices"
   Width           =   600
   Begin DesktopListBox InvoiceList
      ColumnCount     =   3
      Height          =   300
      Width           =   560
   End
End
#tag EndDesktopWindow

#tag WindowCode
	#tag Event
		Sub Opening()
		  // Fill the list from the open ledger
		  For Each inv As Invoice In Ledger.Open
		    InvoiceList.AddRow(inv.Number, inv.Customer, inv.Total.ToString)
		  Next
		End Sub
	#tag EndEvent

	#tag Method, Flags = &h21
		Private Function SelectedInvoice() As Invoice
		  If InvoiceList.SelectedRowIndex < 0 Then Return Nil
		  Return Ledger.Open(InvoiceList.SelectedRowIndex)
		End Function
	#tag EndMethod

#tag EndWindowCode
